#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QSerialPort>

#include "ports/port.h"

class SerialPort;

// The settings a serial line is opened with; copied when connecting, so that a change on the
// interface sheet takes effect at the next connection.
struct SerialSettings
{
    std::string portName;
    char parity = 'N';
    int32_t baudrate = 115200;
    int32_t dataBits = 8;
    int32_t stopBits = 0;
};

// What tells a USB serial adapter apart from others, whatever name the system gives it.
struct SerialDeviceIdentity
{
    QString serialNumber;
    bool hasIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// One serial device the system lists: its short name ("ttyUSB0"), its path ("/dev/ttyUSB0"),
// what identifies it, and what the user may recognise it by.
struct SerialDeviceEntry
{
    QString portName;
    QString systemLocation;
    SerialDeviceIdentity identity;
    QString description;
    QString manufacturer;
};

// The identity of the device listed under a name (short or full), empty if none is listed.
SerialDeviceIdentity identifySerialDevice(const QString &name,
                                          const std::vector<SerialDeviceEntry> &present);
// The serial devices the system lists now.
std::vector<SerialDeviceEntry> listSerialDevices();

// The name a port added by the user starts with: the first device present where the system has
// no COM names; else, or when none is present, "COM5" (also what a project file without the
// key gives).
std::string newSerialPortName(const std::vector<SerialDeviceEntry> &present);

// The reason of a line error in German, as the tile and the status show it.
QString serialErrorReason(QSerialPort::SerialPortError error);

// Where a lost device may be opened again: a USB adapter with a serial number under whatever name
// carries that number now; one with vendor and product id alone under its old name, or under the
// only name with those ids; a device without identity (a built-in port, a pseudo-terminal) under
// its old name. Never a name the system lists for another device. Empty: nothing to try now.
QString findReturningDevice(const QString &name, const SerialDeviceIdentity &lost,
                            const std::vector<SerialDeviceEntry> &present);

// The receive thread of a serial port: frames the byte stream from "#" to ";" and decodes each
// frame; writes the sends handed over by the GUI thread between two reads. When the line is lost
// it closes it, drops the cut frame and the sends, and tries every second to open the same
// device again (see findReturningDevice) until it succeeds or is stopped.
//
// Threads: the QSerialPort is created, used and destroyed in run() only. The frame state belongs
// to the thread. waitingForDevice, losses, returns and deviceName are read by the GUI thread.
class SerialThread : public PortThread
{
public:
    SerialThread(SerialPort &port, const SerialSettings &settings, const PortContext &context);
    ~SerialThread() override;

    // The line is lost and the thread waits for the device.
    bool waitingForDevice() const { return m_waiting.load(std::memory_order_acquire); }
    // How often the line was lost and came back; the failure text of a loss is written before
    // its count.
    uint32_t losses() const { return m_losses.load(std::memory_order_acquire); }
    uint32_t returns() const { return m_returns.load(std::memory_order_acquire); }
    // The name the line is open under; another than the configured one after a USB adapter came
    // back under a new name.
    QString deviceName() const
    {
        std::lock_guard lock(m_nameMutex);
        return m_deviceName;
    }
    static constexpr std::chrono::milliseconds RetryInterval{1000};

protected:
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    void resetFramer();
    void writeAll(const std::string &text);
    // Checks the line after a read or a write; true if the line is gone. Every error other than
    // a time-out counts: Qt reports a vanished device (and a closed pseudo-terminal peer) as a
    // read or resource error.
    bool checkLine();
    void setLineFailure(const QString &prefix);
    // Reads, frames and writes until the line is lost or the thread is stopped.
    void receiveWhileOpen();
    // Closes the lost line and tries to open the device again every RetryInterval; false if
    // stopped first.
    bool waitForDevice();

    SerialSettings m_settings;
    std::unique_ptr<QSerialPort> m_serial;
    SerialDeviceIdentity m_identity; // thread only; of the device first opened
    bool m_lineDown = false;         // thread only
    std::atomic<bool> m_waiting{false};
    std::atomic<uint32_t> m_losses{0};
    std::atomic<uint32_t> m_returns{0};
    mutable std::mutex m_nameMutex;
    QString m_deviceName;  // guarded by m_nameMutex
    StreamFramer m_framer; // thread only
};

// A serial port. Defaults: "COM5", 115200 bits per second, 8 data bits, no parity, one stop bit.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class SerialPort : public Port
{
public:
    SerialPort();
    ~SerialPort() override;

    // The serial factory: one port with default settings, entered into the port list.
    static SerialPort *factory();
    // A port the user adds: the factory's, named after newSerialPortName.
    static SerialPort *createNew(const std::vector<SerialDeviceEntry> &present);
    // The project-file section of the kind, if registered.
    static SectionDefinition *fileSection;

    std::unique_ptr<SerialThread> m_thread;
    std::string m_portName = "COM5";
    char m_parity = 'N';
    int32_t m_baudrate = 115200;
    int32_t m_dataBits = 8;
    // Stop-bit code: 0 one stop bit, 2 two stop bits.
    int32_t m_stopBits = 0;

    void connect() override;
    void disconnect() override;
    void startReceiving() override;
    void send(std::string_view text) override;
    QString displayName() const override { return QString::fromStdString(m_portName); }
    // A lost line does not end the connection: the port waits for its device.
    bool waitingForDevice() const override;
    QStringList takeLinkNews() override;

    // The getter and setter pairs the project file and the interface sheet use.
    const std::string &getPortName() const { return m_portName; }
    void setPortName(std::string_view s);
    std::string getParity() const { return std::string(1, m_parity); }
    // The first character counts; an empty text leaves the parity unchanged.
    void setParity(std::string_view s);
    int32_t getBaudrate() const { return m_baudrate; }
    void setBaudrate(int32_t v);
    int32_t getDataBits() const { return m_dataBits; }
    void setDataBits(int32_t v);
    int32_t getStopBits() const { return m_stopBits; }
    void setStopBits(int32_t v);

    SerialSettings settings() const;

private:
    // The thread's loss and return counts the GUI has seen.
    uint32_t m_lossesSeen = 0;
    uint32_t m_returnsSeen = 0;
};
