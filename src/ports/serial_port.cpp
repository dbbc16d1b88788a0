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

// The reason of a line error in German words.
QString serialErrorText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return {};
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Gerät nicht gefunden");
    case QSerialPort::PermissionError:
        return QStringLiteral("Zugriff verweigert");
    case QSerialPort::OpenError:
        return QStringLiteral("Gerät ist bereits geöffnet");
    case QSerialPort::WriteError:
        return QStringLiteral("Schreibfehler");
    case QSerialPort::ReadError:
        return QStringLiteral("Lesefehler");
    case QSerialPort::ResourceError:
        return QStringLiteral("Gerät nicht mehr verfügbar");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("Einstellung wird nicht unterstützt");
    case QSerialPort::TimeoutError:
        return QStringLiteral("Zeitüberschreitung");
    case QSerialPort::NotOpenError:
        return QStringLiteral("Gerät nicht geöffnet");
    case QSerialPort::UnknownError:
        break;
    }
    return QStringLiteral("Unbekannter Fehler");
}

} // namespace

SerialThread::SerialThread(SerialPort &port, const SerialSettings &settings,
                           const PortContext &context)
    : PortThread(port, context), m_settings(settings)
{
    m_frame.reserve(MaxFrameBytes);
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
        if (settingsOk) {
            PTRACE << m_serial->errorString();
            setLineFailure(QString());
        } else {
            setFailure(QStringLiteral("Ungültige Einstellungen"));
        }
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
    // The reason is written once, before the flag: the GUI thread reads it after seeing the flag.
    if (!m_lost.load(std::memory_order_relaxed)) {
        setLineFailure(QStringLiteral("Verbindung verloren: "));
        m_lost.store(true, std::memory_order_release);
    }
    return true;
}

void SerialThread::setLineFailure(const QString &prefix)
{
    QString reason = serialErrorText(m_serial->error());
    // Qt's own words help where no German text fits.
    if (m_serial->error() == QSerialPort::UnknownError)
        reason += QStringLiteral(" (") + m_serial->errorString() + QStringLiteral(")");
    setFailure(prefix + reason);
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
    PortCounters::add(counters().framesSent, 1);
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
        qint64 n;
        while ((n = m_serial->read(buffer, sizeof buffer)) > 0) {
            PortCounters::add(counters().bytesReceived, uint64_t(n));
            frame(buffer, n);
        }
        if (checkLine())
            break;
    }
    // A frame cut by the end of the connection is dropped.
    m_inFrame = false;
    m_frame.clear();
}

void SerialThread::frame(const char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const char c = mapControl(data[i]);
        echo(c);
        if (!m_inFrame) {
            if (c == '#') {
                m_frame.assign(1, c);
                m_inFrame = true;
            }
            continue;
        }
        // A "#" inside a frame is collected like any other character.
        m_frame.push_back(c);
        if (c == ';' || m_frame.size() == MaxFrameBytes) {
            m_inFrame = false;
            deliver(m_frame);
        }
    }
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
    beginConnect();
    m_thread = std::make_unique<SerialThread>(*this, settings(), context());
    m_connected = m_thread->openLine();
    if (!m_connected)
        noteFailure(m_thread->failure());
    updateBoxText();
}

void SerialPort::disconnect()
{
    if (!m_thread)
        return;
    m_connected = false;
    m_thread->stop();
    m_thread.reset();
    // The last counts stay on the tile.
    updateBoxText();
}

void SerialPort::startReceiving()
{
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

bool SerialPort::connectionLost()
{
    const bool lost = m_connected && m_thread && m_thread->lineLost();
    if (lost && m_failure.isEmpty())
        noteFailure(m_thread->failure());
    return lost;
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
