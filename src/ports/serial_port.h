#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ports/port.h"

class QSerialPort;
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

// The receive thread of a serial port: frames the byte stream from "#" to ";" and decodes each
// frame; writes the sends handed over by the GUI thread between two reads.
//
// Threads: the QSerialPort is created, used and destroyed in run() only. The frame state belongs
// to the thread. lineLost is read by the GUI thread.
class SerialThread : public PortThread
{
public:
    SerialThread(SerialPort &port, const SerialSettings &settings, const PortContext &context);
    ~SerialThread() override;

    // Every error of the line other than a time-out: Qt reports a vanished device (and a closed
    // pseudo-terminal peer) as a read or resource error.
    bool lineLost() const { return m_lost.load(std::memory_order_acquire); }

protected:
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    void writeAll(const std::string &text);
    // Checks the line after a read or a write; true if the line is gone.
    bool checkLine();

    SerialSettings m_settings;
    std::unique_ptr<QSerialPort> m_serial;
    std::atomic<bool> m_lost{false};
    StreamFramer m_framer;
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
    bool connectionLost() override;
    void send(std::string_view text) override;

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
};
