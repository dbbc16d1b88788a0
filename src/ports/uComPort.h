#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ports/uPorts.h"

class QSerialPort;
class TComPort;

// The settings a serial line is opened with; copied when connecting, so that a change on the
// interface sheet takes effect at the next connection.
struct TComSettings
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
// to the thread. LineLost is read by the GUI thread.
class TComThread : public TPortThread
{
public:
    TComThread(TComPort &port, const TComSettings &settings, const TPortContext &context);
    ~TComThread() override;

    // Every error of the line other than a time-out: Qt reports a vanished device (and a closed
    // pseudo-terminal peer) as a read or resource error.
    bool LineLost() const { return lost_.load(std::memory_order_acquire); }

protected:
    bool OpenIo() override;
    void ReceiveLoop() override;
    void CloseIo() override;

private:
    void Frame(const char *data, qint64 size);
    void WriteAll(const std::string &text);
    // Checks the line after a read or a write; true if the line is gone.
    bool CheckLine();

    TComSettings settings_;
    std::unique_ptr<QSerialPort> serial_;
    std::atomic<bool> lost_{false};
    std::string frame_;
    bool inFrame_ = false;
};

// A serial port. Defaults: "COM5", 115200 bits per second, 8 data bits, no parity, one stop bit.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class TComPort : public TQXPort
{
public:
    TComPort();
    ~TComPort() override;

    // The serial factory: one port with default settings, entered into the port list.
    static TComPort *Factory();
    // The project-file section of the kind, if registered.
    static TFLSet *FileSection;

    std::unique_ptr<TComThread> Thread;
    std::string PortName = "COM5";
    char Parity = 'N';
    int32_t Baudrate = 115200;
    int32_t DataBits = 8;
    // Stop-bit code: 0 one stop bit, 2 two stop bits.
    int32_t StopBits = 0;

    void Connect() override;
    void Disconnect() override;
    void StartReceiving() override;
    bool ConnectionLost() override;
    void Send(std::string_view text) override;

    // The getter and setter pairs the project file and the interface sheet use.
    const std::string &GetPortName() const { return PortName; }
    void SetPortName(std::string_view s);
    std::string GetParity() const { return std::string(1, Parity); }
    // The first character counts; an empty text leaves the parity unchanged.
    void SetParity(std::string_view s);
    int32_t GetBaudrate() const { return Baudrate; }
    void SetBaudrate(int32_t v);
    int32_t GetDataBits() const { return DataBits; }
    void SetDataBits(int32_t v);
    int32_t GetStopBits() const { return StopBits; }
    void SetStopBits(int32_t v);

    TComSettings Settings() const;
};
