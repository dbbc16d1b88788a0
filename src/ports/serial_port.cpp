/*
 * Runs a serial line on a thread of its own and keeps the connection alive when the device is
 * unplugged and comes back. The GUI side copies its settings into a new thread object, opens the
 * line through it and then releases it to receive. The thread takes turns between writing queued
 * texts and feeding received bytes to the framer. An error other than a time-out closes the line
 * and starts a search for the same device by its USB identity. Losses and returns travel back as
 * counters, which the GUI side compares with the values it saw last.
 */
#include "ports/serial_port.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include "core/trace.h"

namespace {

// Only these capital letters are known: 'E' gives even parity, while 'e' returns false and leaves
// out untouched. openIo() then refuses the settings as a whole.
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

// The code is not the number of stop bits: two stop bits are code 2, but a single one is code 0.
// Other codes return false and leave out untouched.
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
    // There is no default label, so that a compiler that checks enum switches can point out an
    // unhandled error. UnknownError and values outside the enum end at the general text below.
    switch (error) {
    case QSerialPort::NoError:
        return {};
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Gerät nicht gefunden");
    case QSerialPort::PermissionError:
#ifdef Q_OS_LINUX
        // The usual cause on Linux, and its usual cure.
        return QStringLiteral("Zugriff verweigert – ist der Benutzer in der Gruppe dialout?");
#else
        return QStringLiteral("Zugriff verweigert");
#endif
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

// Either form of the name matches, so "ttyUSB0" and "/dev/ttyUSB0" find the same entry. The
// comparison is exact, including upper and lower case.
bool sameName(const SerialDeviceEntry &e, const QString &name)
{
    return e.portName == name || e.systemLocation == name;
}

// Two devices with neither serial number nor ids compare as equal, so a caller must first make
// sure that there is something to compare. findReturningDevice() does this before each search.
bool sameDevice(const SerialDeviceIdentity &a, const SerialDeviceIdentity &b)
{
    if (a.hasIds != b.hasIds || a.serialNumber != b.serialNumber)
        return false;
    // Both sides agree on hasIds here, so one test covers both. Without ids the numbers mean
    // nothing and are not compared.
    return !a.hasIds || (a.vendorId == b.vendorId && a.productId == b.productId);
}

} // namespace

QString serialErrorReason(QSerialPort::SerialPortError error)
{
    return serialErrorText(error);
}

std::string newSerialPortName(const std::vector<SerialDeviceEntry> &present)
{
#ifndef Q_OS_WIN
    // Where no COM names exist, a name that works is better than one that cannot.
    if (!present.empty())
        return present.front().systemLocation.toStdString();
#else
    (void)present;
#endif
    return "COM5";
}

// The first entry with the name wins. The empty identity returned for an unlisted name makes
// findReturningDevice() go by the name alone.
SerialDeviceIdentity identifySerialDevice(const QString &name,
                                          const std::vector<SerialDeviceEntry> &present)
{
    for (const SerialDeviceEntry &e : present)
        if (sameName(e, name))
            return e.identity;
    return {};
}

std::vector<SerialDeviceEntry> listSerialDevices()
{
    std::vector<SerialDeviceEntry> list;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // The empty braces hold the place of the identity, which is filled in field by field
        // below.
        SerialDeviceEntry e{
            info.portName(), info.systemLocation(), {}, info.description(), info.manufacturer()};
        e.identity.serialNumber = info.serialNumber();
        // Both ids are needed to recognise a kind of adapter; a device that reports just one of
        // them counts as having none.
        e.identity.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        e.identity.vendorId = info.vendorIdentifier();
        e.identity.productId = info.productIdentifier();
        list.push_back(e);
    }
    return list;
}

// Example: an adapter with serial number "A1" is lost as "ttyUSB0" and listed again as
// "/dev/ttyUSB1". Nothing is found under the old name, the search by identity counts one
// candidate, and the result is "/dev/ttyUSB1". Had it come back as "ttyUSB0", the name would be
// returned as it was configured.
QString findReturningDevice(const QString &name, const SerialDeviceIdentity &lost,
                            const std::vector<SerialDeviceEntry> &present)
{
    const SerialDeviceEntry *underName = nullptr;
    for (const SerialDeviceEntry &e : present)
        if (sameName(e, name))
            underName = &e;
    if (!lost.serialNumber.isEmpty() || lost.hasIds) {
        if (underName && sameDevice(underName->identity, lost))
            return name;
        // Elsewhere: the one device with the same serial number (and ids), or with the same ids
        // where the adapter has no serial number and no other adapter of its kind is present.
        const SerialDeviceEntry *found = nullptr;
        int candidates = 0;
        for (const SerialDeviceEntry &e : present) {
            if (sameDevice(e.identity, lost)) {
                found = &e;
                ++candidates;
            }
        }
        // With a serial number, several matches still give a result, the last one listed. With ids
        // alone two matches are two adapters of the same kind that cannot be told apart, so the
        // next test returns an empty name and the caller waits.
        if (candidates == 1 || (found && !lost.serialNumber.isEmpty()))
            return found->systemLocation;
        if (candidates > 1)
            return {};
    }
    // Another device under the old name is not ours.
    if (underName && (!lost.serialNumber.isEmpty() || lost.hasIds))
        return {};
    // Nothing listed speaks against the old name here: the lost device had no identity, or neither
    // it nor another device under its name is listed. The attempt to open it decides.
    return name;
}

SerialThread::SerialThread(SerialPort &port, const SerialSettings &settings,
                           const PortContext &context)
    : PortThread(port, context), m_settings(settings)
{
    m_deviceName = QString::fromStdString(settings.portName);
}

// The thread calls the overridden methods and uses the members of this class, so it has to end
// before they are destroyed; the base class destructor would be too late.
SerialThread::~SerialThread()
{
    stop();
}

// Checks the settings before the device is touched, so that a bad value gets a message of its own
// instead of a driver error. On failure m_serial still exists but is not open, which closeIo()
// allows for.
bool SerialThread::openIo()
{
    m_serial = std::make_unique<QSerialPort>();
    QSerialPort::Parity parity{};
    QSerialPort::StopBits stopBits{};
    // The range of 5 to 8 also makes the cast to DataBits below valid, as Qt's enumerators have
    // just these values. The conversions run first and fill parity and stopBits.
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
        // Remembered for finding the device again after it was unplugged.
        m_identity = identifySerialDevice(m_serial->portName(), listSerialDevices());
    } else {
        PTRACE << "ComPort: Verbindung konnte nicht hergestellt werden";
        // Only an attempt to open leaves an error in the QSerialPort. After refused settings it
        // still says NoError, whose text is empty.
        if (settingsOk) {
            PTRACE << m_serial->errorString();
            setLineFailure(QString());
        } else {
            setFailure(QStringLiteral("Ungültige Einstellungen"));
        }
    }
    return ok;
}

// A line that was lost and not opened again is already closed, and Qt treats closing a closed port
// as an error, hence the test.
void SerialThread::closeIo()
{
    if (m_serial && m_serial->isOpen())
        m_serial->close();
    m_serial.reset();
}

// QSerialPort keeps its last error until it is cleared. A time-out is the normal end of a wait on
// a silent line and must be cleared, or the next call would see it again. Other errors stay set
// until waitForDevice() clears them, so calls in between return true without counting the loss
// twice.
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
    // The reason is written once per loss, before the count: the GUI reads it after the count.
    if (!m_lineDown) {
        m_lineDown = true;
        setLineFailure(QStringLiteral("Verbindung verloren: "));
        // The release pairs with the acquire in losses(), which makes this order hold for the
        // other thread too.
        m_losses.fetch_add(1, std::memory_order_release);
    }
    return true;
}

// Must run while the error is still set in m_serial, so before clearError().
void SerialThread::setLineFailure(const QString &prefix)
{
    QString reason = serialErrorText(m_serial->error());
    // Qt's own words help where no German text fits.
    if (m_serial->error() == QSerialPort::UnknownError)
        reason += QStringLiteral(" (") + m_serial->errorString() + QStringLiteral(")");
    setFailure(prefix + reason);
}

// Hands the text to Qt and then waits until it has left the buffer. A failed write or a lost line
// returns before the count and the echo.
void SerialThread::writeAll(const std::string &text)
{
    if (m_serial->write(text.data(), qint64(text.size())) < 0) {
        checkLine();
        return;
    }
    // A time-out alone does not end the wait, because checkLine() clears it and returns false.
    // Long texts need this: 4096 bytes at 9600 baud with 8 data bits, no parity and one stop bit
    // take 10 bits each, about 4.3 seconds. Waiting in short slices lets a stop request through.
    while (m_serial->bytesToWrite() > 0 && !terminating()) {
        if (!m_serial->waitForBytesWritten(ReadTimeoutMs) && checkLine())
            return;
    }
    PortCounters::add(counters().framesSent, 1);
    echoSent(text);
}

// Each round is one connection. receiveWhileOpen() returns when the line is lost or the thread is
// stopped, and waitForDevice() returns true only with the line open again.
void SerialThread::receiveLoop()
{
    while (!terminating()) {
        receiveWhileOpen();
        if (terminating() || !waitForDevice())
            break;
    }
    // A frame cut by the end of the connection is dropped.
    resetFramer();
}

// Queued texts go out first in each round, so on a silent line a new one can wait for about
// ReadTimeoutMs.
void SerialThread::receiveWhileOpen()
{
    std::vector<OutgoingText> outgoing;
    char buffer[4096];
    while (!terminating()) {
        if (takeOutgoing(outgoing)) {
            // The first text that meets a lost line sets m_lineDown; the rest of the batch is
            // dropped, not kept for later.
            for (const OutgoingText &o : outgoing)
                if (!m_lineDown)
                    writeAll(o.text);
            if (m_lineDown)
                return;
        }
        // Bytes may already have come in while writeAll() waited. waitForReadyRead() waits for new
        // ones, so it is asked only when none are there.
        if (m_serial->bytesAvailable() == 0 && !m_serial->waitForReadyRead(ReadTimeoutMs)) {
            if (checkLine())
                return;
            continue;
        }
        const auto echoChar = [this](char c) { echo(c); };
        const auto deliverFrame = [this](std::string_view frame) { deliver(frame); };
        qint64 n;
        // Empties the buffer in pieces: 10000 waiting bytes come as 4096, 4096 and 1808. Both 0
        // and -1 end the loop, and checkLine() tells the empty buffer from the error.
        while ((n = m_serial->read(buffer, sizeof buffer)) > 0) {
            PortCounters::add(counters().bytesReceived, uint64_t(n));
            m_framer.feed(std::string_view(buffer, std::size_t(n)), echoChar, deliverFrame);
        }
        if (checkLine())
            return;
    }
}

bool SerialThread::waitForDevice()
{
    // The dead handle has to go first. On Linux it can keep the old name occupied, so that the
    // adapter comes back under the next number.
    m_serial->close();
    m_serial->clearError();
    // The frame cut by the loss is dropped; "#" inside a frame would not start the next one.
    resetFramer();
    m_waiting.store(true, std::memory_order_release);
    PTRACE << "ComPort: warte auf Gerät";
    // Each search starts from the configured name, not from the one last in use. An adapter that
    // had moved to another name is still found there by its identity.
    const QString configured = QString::fromStdString(m_settings.portName);
    std::vector<OutgoingText> dropped;
    while (pauseUnlessStopped(RetryInterval)) {
        // Nothing can be sent to a missing device.
        takeOutgoing(dropped);
        const QString name = findReturningDevice(configured, m_identity, listSerialDevices());
        if (name.isEmpty())
            continue;
        // The QSerialPort object keeps baud rate, parity and the other settings and applies them
        // when it opens, so only the name is set again.
        m_serial->setPortName(name);
        // A device can be listed before it may be opened, for instance while the system is still
        // setting its access rights. The next round tries again.
        if (!m_serial->open(QIODevice::ReadWrite)) {
            m_serial->clearError();
            continue;
        }
        PTRACE << "ComPort: Verbindung wieder hergestellt" << name;
        {
            std::lock_guard lock(m_nameMutex);
            m_deviceName = name;
        }
        resetFramer();
        // Must be cleared before reading resumes; otherwise sends would be skipped and the next
        // loss would not be counted.
        m_lineDown = false;
        m_waiting.store(false, std::memory_order_release);
        // Raised after the name is stored, because takeLinkNews() reads the name once it sees a
        // new count.
        m_returns.fetch_add(1, std::memory_order_release);
        return true;
    }
    return false;
}

void SerialThread::resetFramer()
{
    m_framer.reset();
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *SerialPort::fileSection = nullptr;

// fileSection is read once, here, so it must be set before the first port is made.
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

SerialPort *SerialPort::createNew(const std::vector<SerialDeviceEntry> &present)
{
    SerialPort *port = factory();
    port->setPortName(newSerialPortName(present));
    return port;
}

SerialSettings SerialPort::settings() const
{
    return SerialSettings{m_portName, m_parity, m_baudrate, m_dataBits, m_stopBits};
}

// Only opens the line; receiving begins with startReceiving(). If opening fails, the thread object
// stays until the next connect() or disconnect().
void SerialPort::connect()
{
    if (m_connected) {
        PTRACE << "ComPort: Verbindung ist bereits vorhanden";
        return;
    }
    // A failed attempt before leaves its thread until disconnectAll; replace it.
    disconnect();
    beginConnect();
    // The new thread counts from 0. A 2 left over from the last connection would differ from it
    // and be reported as a loss.
    m_lossesSeen = 0;
    m_returnsSeen = 0;
    m_thread = std::make_unique<SerialThread>(*this, settings(), context());
    m_connected = m_thread->openLine();
    if (!m_connected)
        noteFailure(m_thread->failure());
    updateBoxText();
}

// Does nothing without a thread, so it can be called repeatedly, as connect() and the destructor
// do.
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

bool SerialPort::waitingForDevice() const
{
    return m_connected && m_thread && m_thread->waitingForDevice();
}

// Compares counts instead of asking for the present state, so a loss and a return between two
// calls still give both lines, in this order. Several losses between two calls give one line: a
// count going from 1 to 3 is reported once.
QStringList SerialPort::takeLinkNews()
{
    QStringList news;
    if (!m_connected || !m_thread)
        return news;
    const uint32_t losses = m_thread->losses();
    if (losses != m_lossesSeen) {
        m_lossesSeen = losses;
        noteFailure(m_thread->failure());
        news += m_failure + QStringLiteral(" – warte auf Gerät …");
    }
    const uint32_t returns = m_thread->returns();
    if (returns != m_returnsSeen) {
        m_returnsSeen = returns;
        m_failure.clear();
        QString line = displayName() + QStringLiteral(": wieder verbunden");
        const QString device = m_thread->deviceName();
        // Differs when the adapter came back elsewhere, as in "ttyUSB0: wieder verbunden über
        // /dev/ttyUSB1".
        if (device != displayName())
            line += QStringLiteral(" über ") + device;
        news += line;
        updateBoxText();
    }
    return news;
}

// The text is copied, since the thread writes it later, when the caller's view may be gone.
// Without a connection it is dropped here; while the device is missing, waitForDevice() drops it.
void SerialPort::send(std::string_view text)
{
    if (m_connected && m_thread)
        m_thread->post(OutgoingText{std::string(text), {}, {}});
}

namespace {
// Stores a setting; true if it changed.
template <typename T, typename V> bool assign(T &field, const V &value)
{
    // Writing back the same value must not count as a change of the settings.
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void SerialPort::setPortName(std::string_view s)
{
    if (assign(m_portName, s))
        settingChanged();
}

void SerialPort::setParity(std::string_view s)
{
    // The letter is not checked here. An unknown one is stored and refused by openIo() at the next
    // connection, and the numbers below are treated alike.
    if (!s.empty() && assign(m_parity, s.front()))
        settingChanged();
}

void SerialPort::setBaudrate(int32_t v)
{
    if (assign(m_baudrate, v))
        settingChanged();
}

void SerialPort::setDataBits(int32_t v)
{
    if (assign(m_dataBits, v))
        settingChanged();
}

void SerialPort::setStopBits(int32_t v)
{
    if (assign(m_stopBits, v))
        settingChanged();
}
