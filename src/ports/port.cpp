/*
 * Keeps the list of living ports, runs the operations that concern them together, and passes
 * frames between the lines and the program. A port enters the list in its constructor and leaves
 * it in its destructor; connectAll, startAll and disconnectAll walk that list, in this order over
 * a session. PortThread opens its line in its own thread, waits there for releaseThread and then
 * receives, with m_phase under m_mutex as the hand-shake. Received frames go through deliver to
 * capture, forwarding, decoder and echo, while sendThrough is the common way out.
 */
#include "ports/port.h"

#include <algorithm>

#include "core/trace.h"
#include "ports/frame_capture.h"

namespace {

// A static inside the function exists from the first call on, so even a port constructed during
// static initialization finds the list ready.
std::vector<Port *> &allPorts()
{
    static std::vector<Port *> list;
    return list;
}

PortContext &portContext()
{
    static PortContext context;
    return context;
}

QString &lastFailureText()
{
    static QString text;
    return text;
}

// The forwarding targets. The count lets the receive threads skip the lock while nobody
// forwards, which is the usual case.
struct ForwardTargets
{
    std::mutex mutex;
    std::vector<FrameForwardTarget *> targets; // guarded by mutex
    std::atomic<int> count{0};
};

ForwardTargets &forwardTargets()
{
    static ForwardTargets targets;
    return targets;
}

void forwardToTargets(std::string_view frame)
{
    ForwardTargets &f = forwardTargets();
    if (f.count.load(std::memory_order_acquire) == 0 || Port::replayRunning())
        return;
    // Held during the calls, so once removeForwardTarget has returned, no forwardFrame of that
    // target is still running. In turn, forwardFrame must not add or remove targets: the mutex is
    // not recursive and the thread would block itself.
    std::lock_guard lock(f.mutex);
    for (FrameForwardTarget *t : f.targets)
        t->forwardFrame(frame);
}

} // namespace

std::function<std::unique_ptr<PortTileInterface>(Port &)> Port::boxFactory;
std::function<void()> Port::beforeRemoveAll;
std::function<void()> Port::afterRemoveAll;

Port::Port()
{
    allPorts().push_back(this);
}

Port::~Port()
{
    stopPolling();
    // The kinds have stopped their thread and dropped their tile already; this is the fallback
    // for a tile that only knows the base.
    m_box.reset();
    auto &list = allPorts();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    PTRACE << "Remaining Ports:" << list.size();
}

void Port::createBox()
{
    if (boxFactory) {
        m_box = boxFactory(*this);
        updateBoxText();
    }
}

void Port::setContext(const PortContext &context)
{
    portContext() = context;
}

const PortContext &Port::context()
{
    return portContext();
}

const std::vector<Port *> &Port::ports()
{
    return allPorts();
}

void Port::beginConnect()
{
    m_counters.reset();
    m_failure.clear();
    // Silence counts from the connect, so a port that never gets a frame is reported too. The
    // count of 0 below matches the counters just reset.
    m_lastFrameTime = std::chrono::steady_clock::now();
    m_lastFrameCount = 0;
    m_silentFor = 0;
}

void Port::noteFailure(const QString &reason)
{
    const QString name = displayName();
    m_failure = name.isEmpty() ? reason : name + QStringLiteral(": ") + reason;
    lastFailureText() = m_failure;
    PTRACE << m_failure;
    updateBoxText();
}

QString Port::waitingText() const
{
    return waitingForDevice() ? QStringLiteral("Warte auf Gerät …") : QString();
}

// A changed setting makes the failure of the last attempt outdated, but only while the port is not
// connected.
void Port::settingChanged()
{
    if (!m_connected)
        m_failure.clear();
    updateBoxText();
}

void Port::setPollRequests(const std::vector<PollRequest> &requests)
{
    m_pollRequests.clear();
    for (const PollRequest &r : requests) {
        if (int(m_pollRequests.size()) >= PollRequest::MaxCount)
            break;
        m_pollRequests.push_back(PollRequest::normalized(r.periodMs, r.frame));
    }
    if (polling())
        startPolling();
}

// An index past the end appends instead of leaving a gap: if a section holds only poll3, its
// request becomes the first in the list.
void Port::setPollRequest(int index, const PollRequest &request)
{
    if (index < 0 || index >= PollRequest::MaxCount)
        return;
    const PollRequest r = PollRequest::normalized(request.periodMs, request.frame);
    if (index < int(m_pollRequests.size()))
        m_pollRequests[std::size_t(index)] = r;
    else
        m_pollRequests.push_back(r);
    // A restart sends each non-empty request at once and begins its period anew.
    if (polling())
        startPolling();
}

void Port::startPolling()
{
    if (!m_poller)
        m_poller = std::make_unique<PortPoller>(*this);
    m_poller->start(m_pollRequests);
}

void Port::stopPolling()
{
    if (m_poller)
        m_poller->stop();
}

// Frames carry no time of their own here: the time noted is that of the first check that sees a
// higher count, so the result is as fine as the calls are frequent. Rejected frames do not end a
// silence, as only framesDecoded is compared.
void Port::checkSilence(std::chrono::steady_clock::time_point now)
{
    const uint64_t frames = PortCounters::get(m_counters.framesDecoded);
    if (frames != m_lastFrameCount) {
        m_lastFrameCount = frames;
        m_lastFrameTime = now;
    }
    const auto quietMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastFrameTime).count();
    // With a limit of 5 s, 5000 ms of quiet still give 0, 5001 ms give 5 and 7900 ms give 7. A
    // limit of 0 turns the check off.
    m_silentFor = m_silenceSeconds > 0 && quietMs > int64_t(m_silenceSeconds) * 1000
                      ? int(quietMs / 1000)
                      : 0;
    updateBoxText();
}

QString Port::lastFailure()
{
    return lastFailureText();
}

QStringList Port::takeAllLinkNews()
{
    QStringList news;
    for (Port *p : allPorts())
        if (p->m_connected)
            news += p->takeLinkNews();
    news += FrameCapture::instance().takeNews();
    return news;
}

namespace {
// A device path can be long; the status shows its end, which tells the devices apart.
QString shortPortName(const QString &name)
{
    constexpr qsizetype MaxChars = 24;
    // A name of 30 characters becomes the ellipsis and its last 23, 24 in all.
    return name.size() <= MaxChars ? name : QChar(0x2026) + name.right(MaxChars - 1);
}

// The text alone while one port is connected; else with the name of the one port it is about,
// or the number of ports.
QString aboutPorts(const QString &text, const Port *first, int affected, int connected)
{
    if (connected <= 1)
        return text;
    if (affected == 1)
        return shortPortName(first->displayName()) + QStringLiteral(": ") + text;
    // With two of three connected ports affected, the text begins "2 von 3 Schnittstellen: ".
    return QStringLiteral("%1 von %2 Schnittstellen: ").arg(affected).arg(connected) + text;
}
} // namespace

// Also moves the silence check of each connected port on, so it has to be called regularly. A
// waiting port is not counted as silent. Of several silent ports the longest time is shown: 7 s
// and 12 s give "Keine Daten seit 12 s".
QString Port::refreshHealth(std::chrono::steady_clock::time_point now)
{
    int connected = 0;
    int longest = 0;
    int silent = 0;
    const Port *firstSilent = nullptr;
    int waiting = 0;
    const Port *firstWaiting = nullptr;
    QString waitingText;
    for (Port *p : allPorts()) {
        if (!p->m_connected)
            continue;
        ++connected;
        p->checkSilence(now);
        if (const QString text = p->waitingText(); !text.isEmpty()) {
            if (!firstWaiting) {
                firstWaiting = p;
                waitingText = text;
            }
            ++waiting;
        } else if (p->silentFor() > 0) {
            firstSilent = firstSilent ? firstSilent : p;
            ++silent;
            longest = std::max(longest, p->silentFor());
        }
    }
    // A missing device says more than the silence it causes.
    if (waiting > 0)
        return aboutPorts(waitingText, firstWaiting, waiting, connected);
    if (silent == 0)
        return {};
    return aboutPorts(QStringLiteral("Keine Daten seit %1 s").arg(longest), firstSilent, silent,
                      connected);
}

bool Port::connectAll()
{
    bool result = true;
    PTRACE << "TQXPort.ConnectAll";
    PTRACE << "Ports:" << allPorts().size();
    lastFailureText().clear();
    if (allPorts().empty()) {
        // Nothing to open is no connection: say so instead of reporting "Verbunden".
        lastFailureText() = QStringLiteral("Keine Schnittstelle eingerichtet");
        return false;
    }
    // A copy: a port's Connect must not be able to invalidate the iteration.
    const std::vector<Port *> ports = allPorts();
    for (Port *p : ports) {
        p->connect();
        // connect returns nothing that is used here; m_connected tells whether it worked. After
        // the first failure the remaining ports are not tried.
        result = result && p->m_connected;
        if (!result)
            break;
    }
    if (!result)
        disconnectAll();
    else
        CaptureSettings::instance().apply();
    return result;
}

// Also the way back from a failed connectAll, so disconnect is called on ports whose connect
// failed or was never called, and each kind has to cope with that.
void Port::disconnectAll()
{
    PTRACE << "TQXPort.DisconnectAll";
    const std::vector<Port *> ports = allPorts();
    for (Port *p : ports) {
        // Polling ends before the line closes, so no tick sends into a port that is being taken
        // down.
        p->stopPolling();
        p->disconnect();
    }
    CaptureSettings::instance().apply();
}

void Port::startAll()
{
    for (Port *p : allPorts())
        p->startReceiving();
    // Requests go out once every port receives, so that no answer finds a port not listening.
    for (Port *p : allPorts())
        if (p->m_connected)
            p->startPolling();
}

bool Port::anyConnectionLost()
{
    return std::any_of(allPorts().begin(), allPorts().end(),
                       [](Port *p) { return p->connectionLost(); });
}

void Port::sendAll(std::string_view text)
{
    for (Port *p : allPorts())
        sendThrough(*p, text);
}

void Port::sendThrough(Port &port, std::string_view text)
{
    // Checked before the capture, so a text held back during a replay is not recorded as sent
    // either.
    if (replayRunning()) {
        PTRACE << "Replay running, nothing sent";
        return;
    }
    // Only the record depends on the connection; send is called for an unconnected port too, and
    // the port kind decides what becomes of the text.
    if (port.m_connected && FrameCapture::instance().active())
        FrameCapture::instance().record('S', port.displayName().toStdString(), text);
    port.send(text);
}

std::atomic<int> &Port::replayCount()
{
    static std::atomic<int> count{0};
    return count;
}

// n counts from 1 in list order: with three ports, 2 gives false, true, false. A number that
// matches no port, such as 0, turns the terminal feed off for all.
void Port::setTerminalPort(int n)
{
    int i = 1;
    for (Port *p : allPorts())
        p->m_feedsTerminal.store(i++ == n, std::memory_order_relaxed);
}

void Port::removeAll()
{
    if (beforeRemoveAll)
        beforeRemoveAll();
    // Each port takes itself out of the list as it is destroyed; last first.
    while (!allPorts().empty())
        delete allPorts().back();
    CaptureSettings::instance().apply();
    if (afterRemoveAll)
        afterRemoveAll();
}

void addForwardTarget(FrameForwardTarget *target)
{
    ForwardTargets &f = forwardTargets();
    std::lock_guard lock(f.mutex);
    // A target added twice is kept once, so it gets each frame once and a single removal is
    // enough.
    if (std::find(f.targets.begin(), f.targets.end(), target) == f.targets.end())
        f.targets.push_back(target);
    f.count.store(int(f.targets.size()), std::memory_order_release);
}

void removeForwardTarget(FrameForwardTarget *target)
{
    ForwardTargets &f = forwardTargets();
    std::lock_guard lock(f.mutex);
    f.targets.erase(std::remove(f.targets.begin(), f.targets.end(), target), f.targets.end());
    f.count.store(int(f.targets.size()), std::memory_order_release);
}

PortList &portList()
{
    static PortList list;
    return list;
}

// ---------------------------------------------------------------------------------------------

PortThread::PortThread(Port &port, const PortContext &context)
    : m_port(port), m_captureName(port.displayName().toStdString()), m_context(context)
{
    // Room for the longest frame and its two quotes, so that deliver need not allocate for the
    // echo.
    m_quoted.reserve(MaxFrameBytes + 2);
}

PortThread::~PortThread()
{
    // A subclass has stopped the thread already (run() calls its virtual operations).
    Q_ASSERT(!isRunning());
}

// Blocks until openIo has finished in the new thread. After true the thread holds the line open
// but receives nothing before releaseThread; after false it is already on its way to closeIo.
bool PortThread::openLine()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before start: set afterwards, it could overwrite the Open or Failed that run() has
        // already reported, and the wait below would never end.
        m_phase = Phase::Opening;
    }
    start();
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_phase != Phase::Opening; });
    return m_phase != Phase::Failed;
}

void PortThread::releaseThread()
{
    std::lock_guard lock(m_mutex);
    // Acts only in Open, so a second call, or one after a failed opening, changes nothing.
    if (m_phase == Phase::Open) {
        m_phase = Phase::Receiving;
        m_cv.notify_all();
    }
}

void PortThread::stop()
{
    {
        std::unique_lock lock(m_mutex);
        // Set under the mutex although it is atomic: otherwise it could fall between a waiter's
        // test and its sleep, and the notification would be lost.
        m_terminate.store(true, std::memory_order_release);
        m_cv.notify_all();
        // Our own hand-shake before QThread::wait: it makes the end of run() visible to the
        // race detector, which does not see inside Qt's wait.
        if (m_phase != Phase::Idle)
            m_cv.wait(lock, [this] { return m_finished; });
    }
    wait();
}

void PortThread::post(OutgoingText item)
{
    if (terminating())
        return;
    std::lock_guard lock(m_mutex);
    m_outgoing.push_back(std::move(item));
    m_hasOutgoing.store(true, std::memory_order_release);
}

// Lets the thread look for work on every round without taking the lock while nothing is queued.
// The swap hands over the texts in the order they were posted and leaves the queue the emptied
// buffer of out, so its memory is used again. A text posted just after the flag was read is found
// by the next call.
bool PortThread::takeOutgoing(std::vector<OutgoingText> &out)
{
    out.clear();
    if (!m_hasOutgoing.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(m_mutex);
    out.swap(m_outgoing);
    m_hasOutgoing.store(false, std::memory_order_release);
    return !out.empty();
}

void PortThread::run()
{
    const bool ok = openIo();
    bool receive = false;
    {
        std::unique_lock lock(m_mutex);
        m_phase = ok ? Phase::Open : Phase::Failed;
        m_cv.notify_all();
        if (ok) {
            // The opened line rests here until releaseThread or stop. If both have happened, stop
            // wins and receiveLoop is not entered.
            m_cv.wait(lock, [this] { return m_phase == Phase::Receiving || terminating(); });
            receive = !terminating();
        }
    }
    if (receive) {
        PTRACE << "Thread started";
        receiveLoop();
        PTRACE << "";
        PTRACE << "Thread ended";
    }
    // Runs after a failed openIo as well, so closeIo must cope with a line that is not or only
    // partly open.
    closeIo();
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_cv.notify_all();
}

// Sleeps for the duration and returns true, or returns false as soon as stop is called, at once if
// it already was. Wake-ups for another reason only test the condition again.
bool PortThread::pauseUnlessStopped(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_cv.wait_for(lock, duration, [this] { return terminating(); });
}

void PortThread::deliver(std::string_view frame)
{
    // Capture and forwarding come before the decoder, so they get frames that it rejects, too.
    if (m_capturesFrames)
        FrameCapture::instance().record('R', m_captureName, frame);
    // Handed on first, so that whoever sees the frame decoded knows it was handed on too.
    if (m_forwardsFrames)
        forwardToTargets(frame);
    bool forwarded = false;
    // Stays true without a decoder, so such frames count as decoded and keep the silence check
    // quiet.
    bool wellFormed = true;
    if (ProtocolCore *t = m_context.core) {
        DecodeGuard guard(*t, this);
        wellFormed = t->decode(frame, forwarded);
    }
    PortCounters &c = counters();
    PortCounters::add(wellFormed ? c.framesDecoded : c.framesRejected, 1);
    if (m_context.echo && feeds()) {
        // The frame #1F5; is echoed as '#1F5;' in quotes, which makes blanks at its ends visible.
        m_quoted.assign(1, '\'');
        m_quoted.append(frame);
        m_quoted.push_back('\'');
        m_context.echo->addCommand(m_quoted, forwarded);
    }
}
