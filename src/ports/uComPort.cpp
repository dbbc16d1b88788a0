/*
 * Drives a serial line through QSerialPort on a receive thread and cuts the incoming bytes into
 * frames. Connect copies the port's settings into a new thread object and opens it; StartReceiving
 * then starts it. Texts to send are posted to that thread, which writes them between reads. A line
 * error sets the atomic lost_ flag, which ends the loop and is what ConnectionLost reports. The
 * setters change the port's own fields, not the running thread's copy.
 */
#include "ports/uComPort.h"

#include <QSerialPort>

#include "core/uTrace.h"

namespace {

// Only these capital letters count: "n" is refused, out stays untouched and OpenIo then fails
// without trying the line.
bool ToParity(char p, QSerialPort::Parity &out)
{
    switch (p) {
    case 'N':
        out = QSerialPort::NoParity;
        return true;
    case 'E':
        out = QSerialPort::EvenParity;
        return true;
    case 'O':
        out = QSerialPort::OddParity;
        return true;
    case 'M':
        out = QSerialPort::MarkParity;
        return true;
    case 'S':
        out = QSerialPort::SpaceParity;
        return true;
    default:
        return false;
    }
}

bool ToStopBits(int32_t code, QSerialPort::StopBits &out)
{
    // The codes of the line library: 0 one, 1 one and a half, 2 two stop bits.
    switch (code) {
    case 0:
        out = QSerialPort::OneStop;
        return true;
    case 1:
        out = QSerialPort::OneAndHalfStop;
        return true;
    case 2:
        out = QSerialPort::TwoStop;
        return true;
    default:
        return false;
    }
}

} // namespace

TComThread::TComThread(TComPort &port, const TComSettings &settings, const TPortContext &context)
    : TPortThread(port, context), settings_(settings)
{
    // Frame() delivers at this size at the latest, so the buffer need not grow while bytes are
    // collected.
    frame_.reserve(MaxFrameBytes);
}

TComThread::~TComThread()
{
    // The loop uses this class's members and overrides, so it must have ended before they are
    // destroyed; the base destructor would be too late.
    Stop();
}

bool TComThread::OpenIo()
{
    serial_ = std::make_unique<QSerialPort>();
    QSerialPort::Parity parity{};
    QSerialPort::StopBits stopBits{};
    const bool settingsOk = ToParity(settings_.parity, parity) &&
                            ToStopBits(settings_.stopBits, stopBits) && settings_.dataBits >= 5 &&
                            settings_.dataBits <= 8 && settings_.baudrate > 0;
    bool ok = false;
    if (settingsOk) {
        serial_->setPortName(QString::fromStdString(settings_.portName));
        serial_->setBaudRate(settings_.baudrate);
        // The enum values equal the bit counts (8 is Data8), and the range check above keeps the
        // cast on a named value.
        serial_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.dataBits));
        serial_->setParity(parity);
        serial_->setStopBits(stopBits);
        serial_->setFlowControl(QSerialPort::NoFlowControl);
        // Unlimited: bytes that arrive while the decoder is busy wait here, not in the driver.
        serial_->setReadBufferSize(0);
        ok = serial_->open(QIODevice::ReadWrite);
    }
    if (ok) {
        PTRACE << "ComPort: Verbindung erfolgreich";
    } else {
        PTRACE << "ComPort: Verbindung konnte nicht hergestellt werden";
        // With refused settings open() was never called, so there is no device error to show.
        if (settingsOk)
            PTRACE << serial_->errorString();
    }
    return ok;
}

void TComThread::CloseIo()
{
    if (serial_ && serial_->isOpen())
        serial_->close();
    serial_.reset();
}

bool TComThread::CheckLine()
{
    // QSerialPort keeps its last error until it is cleared. A quiet line leaves a time-out behind
    // after each wait, so that one is reset and does not count as a loss.
    const QSerialPort::SerialPortError error = serial_->error();
    if (error == QSerialPort::NoError)
        return false;
    if (error == QSerialPort::TimeoutError) {
        serial_->clearError();
        return false;
    }
    PTRACE << "LastError:" << int(error);
    lost_.store(true, std::memory_order_release);
    return true;
}

void TComThread::WriteAll(const std::string &text)
{
    // write() only queues the bytes. The waits below push them out, each limited to ReadTimeoutMs
    // so that a stop request is noticed even when the line accepts nothing.
    if (serial_->write(text.data(), qint64(text.size())) < 0) {
        CheckLine();
        return;
    }
    while (serial_->bytesToWrite() > 0 && !Terminating()) {
        if (!serial_->waitForBytesWritten(ReadTimeoutMs) && CheckLine())
            return;
    }
}

void TComThread::ReceiveLoop()
{
    std::vector<TOutgoing> outgoing;
    char buffer[4096];
    while (!Terminating()) {
        if (TakeOutgoing(outgoing)) {
            for (const TOutgoing &o : outgoing)
                WriteAll(o.text);
            if (LineLost())
                break;
        }
        // Bytes may already be buffered, for instance after the waits in WriteAll.
        // waitForReadyRead waits for new data, so without the first test they could lie there
        // until the time-out.
        if (serial_->bytesAvailable() == 0 && !serial_->waitForReadyRead(ReadTimeoutMs)) {
            if (CheckLine())
                break;
            continue;
        }
        qint64 n;
        // Empties the buffer: 10000 waiting bytes pass as 4096, 4096 and 1808. Both 0 and -1 end
        // the loop, and CheckLine tells them apart.
        while ((n = serial_->read(buffer, sizeof buffer)) > 0)
            Frame(buffer, n);
        if (CheckLine())
            break;
    }
    // A frame cut by the end of the connection is dropped.
    inFrame_ = false;
    frame_.clear();
}

// The state outlasts the call, so "x#A" in one read and ";" in the next deliver "#A;", with the
// "x" skipped. Delimiters are recognised after MapControl, and Echo also gets characters outside
// frames.
void TComThread::Frame(const char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const char c = MapControl(data[i]);
        Echo(c);
        if (!inFrame_) {
            if (c == '#') {
                frame_.assign(1, c);
                inFrame_ = true;
            }
            continue;
        }
        // A "#" inside a frame is collected like any other character.
        frame_.push_back(c);
        // A frame that reaches MaxFrameBytes is delivered without its ";"; what follows is skipped
        // up to the next "#".
        if (c == ';' || frame_.size() == MaxFrameBytes) {
            inFrame_ = false;
            Deliver(frame_);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TFLSet *TComPort::FileSection = nullptr;

TComPort::TComPort()
{
    FileSet = FileSection;
    CreateBox();
}

TComPort::~TComPort()
{
    // The thread must stop before the port and its tile go away.
    Disconnect();
    Box.reset();
}

TComPort *TComPort::Factory()
{
    return new TComPort();
}

TComSettings TComPort::Settings() const
{
    // Filled by position: the three numbers share one type, so a swapped order would still
    // compile.
    return TComSettings{PortName, Parity, Baudrate, DataBits, StopBits};
}

void TComPort::Connect()
{
    if (Connected) {
        PTRACE << "ComPort: Verbindung ist bereits vorhanden";
        return;
    }
    // A failed attempt before leaves its thread until DisconnectAll; replace it.
    Disconnect();
    Thread = std::make_unique<TComThread>(*this, Settings(), Context());
    // If opening fails, Connected stays false and StartReceiving and Send do nothing.
    Connected = Thread->Open();
}

void TComPort::Disconnect()
{
    // Tests Thread, not Connected, so that a failed attempt is cleared away too.
    if (!Thread)
        return;
    Connected = false;
    Thread->Stop();
    Thread.reset();
}

void TComPort::StartReceiving()
{
    if (Thread && Connected)
        Thread->Start();
}

bool TComPort::ConnectionLost()
{
    // Only reports the loss; Connected stays true until Disconnect is called.
    return Connected && Thread && Thread->LineLost();
}

void TComPort::Send(std::string_view text)
{
    // The text is copied because the thread writes it later, when the caller's view may be gone.
    // Without a connection it is dropped.
    if (Connected && Thread)
        Thread->Post(TOutgoing{std::string(text), {}, {}});
}

void TComPort::SetPortName(std::string_view s)
{
    PortName.assign(s);
    UpdateBoxText();
}

void TComPort::SetParity(std::string_view s)
{
    if (s.empty())
        return;
    Parity = s.front();
    UpdateBoxText();
}

void TComPort::SetBaudrate(int32_t v)
{
    // Stored unchecked; OpenIo refuses a value of zero or less at the next connection.
    Baudrate = v;
    UpdateBoxText();
}

void TComPort::SetDataBits(int32_t v)
{
    DataBits = v;
    UpdateBoxText();
}

void TComPort::SetStopBits(int32_t v)
{
    StopBits = v;
    UpdateBoxText();
}
