#include "ports/serial_port.h"

#include <QSerialPort>

#include "core/trace.h"

namespace {

bool toParity(char p, QSerialPort::Parity &out)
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

bool toStopBits(int32_t code, QSerialPort::StopBits &out)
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

SerialThread::SerialThread(SerialPort &port, const SerialSettings &settings,
                           const PortContext &context)
    : PortThread(port, context), m_settings(settings)
{
}

SerialThread::~SerialThread()
{
    stop();
}

bool SerialThread::openIo()
{
    m_serial = std::make_unique<QSerialPort>();
    QSerialPort::Parity parity{};
    QSerialPort::StopBits stopBits{};
    const bool settingsOk = toParity(m_settings.parity, parity) &&
                            toStopBits(m_settings.stopBits, stopBits) && m_settings.dataBits >= 5 &&
                            m_settings.dataBits <= 8 && m_settings.baudrate > 0;
    bool ok = false;
    if (settingsOk) {
        m_serial->setPortName(QString::fromStdString(m_settings.portName));
        m_serial->setBaudRate(m_settings.baudrate);
        m_serial->setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits));
        m_serial->setParity(parity);
        m_serial->setStopBits(stopBits);
        m_serial->setFlowControl(QSerialPort::NoFlowControl);
        // Unlimited: bytes that arrive while the decoder is busy wait here, not in the driver.
        m_serial->setReadBufferSize(0);
        ok = m_serial->open(QIODevice::ReadWrite);
    }
    if (ok) {
        PTRACE << "ComPort: Verbindung erfolgreich";
    } else {
        PTRACE << "ComPort: Verbindung konnte nicht hergestellt werden";
        if (settingsOk)
            PTRACE << m_serial->errorString();
    }
    return ok;
}

void SerialThread::closeIo()
{
    if (m_serial && m_serial->isOpen())
        m_serial->close();
    m_serial.reset();
}

bool SerialThread::checkLine()
{
    const QSerialPort::SerialPortError error = m_serial->error();
    if (error == QSerialPort::NoError)
        return false;
    if (error == QSerialPort::TimeoutError) {
        m_serial->clearError();
        return false;
    }
    PTRACE << "LastError:" << int(error);
    m_lost.store(true, std::memory_order_release);
    return true;
}

void SerialThread::writeAll(const std::string &text)
{
    if (m_serial->write(text.data(), qint64(text.size())) < 0) {
        checkLine();
        return;
    }
    while (m_serial->bytesToWrite() > 0 && !terminating()) {
        if (!m_serial->waitForBytesWritten(ReadTimeoutMs) && checkLine())
            return;
    }
}

void SerialThread::receiveLoop()
{
    std::vector<OutgoingText> outgoing;
    char buffer[4096];
    while (!terminating()) {
        if (takeOutgoing(outgoing)) {
            for (const OutgoingText &o : outgoing)
                writeAll(o.text);
            if (lineLost())
                break;
        }
        if (m_serial->bytesAvailable() == 0 && !m_serial->waitForReadyRead(ReadTimeoutMs)) {
            if (checkLine())
                break;
            continue;
        }
        const auto echoChar = [this](char c) { echo(c); };
        const auto deliverFrame = [this](std::string_view frame) { deliver(frame); };
        qint64 n;
        while ((n = m_serial->read(buffer, sizeof buffer)) > 0)
            m_framer.feed(std::string_view(buffer, std::size_t(n)), echoChar, deliverFrame);
        if (checkLine())
            break;
    }
    // A frame cut by the end of the connection is dropped.
    m_framer.reset();
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *SerialPort::fileSection = nullptr;

SerialPort::SerialPort()
{
    m_fileSet = fileSection;
    createBox();
}

SerialPort::~SerialPort()
{
    // The thread must stop before the port and its tile go away.
    disconnect();
    m_box.reset();
}

SerialPort *SerialPort::factory()
{
    return new SerialPort();
}

SerialSettings SerialPort::settings() const
{
    return SerialSettings{m_portName, m_parity, m_baudrate, m_dataBits, m_stopBits};
}

void SerialPort::connect()
{
    if (m_connected) {
        PTRACE << "ComPort: Verbindung ist bereits vorhanden";
        return;
    }
    // A failed attempt before leaves its thread until disconnectAll; replace it.
    disconnect();
    m_thread = std::make_unique<SerialThread>(*this, settings(), context());
    m_connected = m_thread->openLine();
}

void SerialPort::disconnect()
{
    if (!m_thread)
        return;
    m_connected = false;
    m_thread->stop();
    m_thread.reset();
}

void SerialPort::startReceiving()
{
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

bool SerialPort::connectionLost()
{
    return m_connected && m_thread && m_thread->lineLost();
}

void SerialPort::send(std::string_view text)
{
    if (m_connected && m_thread)
        m_thread->post(OutgoingText{std::string(text), {}, {}});
}

void SerialPort::setPortName(std::string_view s)
{
    m_portName.assign(s);
    updateBoxText();
}

void SerialPort::setParity(std::string_view s)
{
    if (s.empty())
        return;
    m_parity = s.front();
    updateBoxText();
}

void SerialPort::setBaudrate(int32_t v)
{
    m_baudrate = v;
    updateBoxText();
}

void SerialPort::setDataBits(int32_t v)
{
    m_dataBits = v;
    updateBoxText();
}

void SerialPort::setStopBits(int32_t v)
{
    m_stopBits = v;
    updateBoxText();
}
