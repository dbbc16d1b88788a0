/*
 * Plays a capture file through the same decoding path as a live port. ReplayPort lives on the GUI
 * thread and owns a ReplayThread, which opens the file at connect and waits for startReceiving.
 * The thread then reads the file once to build an index, rewinds, and delivers the received frames
 * at the chosen pace. Speed, pause and jump requests reach it through atomics that its loop looks
 * at between short sleeps, and its progress returns the same way. While connected, the port is
 * counted in replayCount, which keeps the other ports from sending.
 */
#include "ports/replay_port.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

#include "core/trace.h"

namespace {
using Clock = std::chrono::steady_clock;
// The longest the thread sleeps before it looks at pause, jumps and stop again.
constexpr std::chrono::milliseconds LookInterval{10};
} // namespace

// The path is the thread's own copy, so renaming the file in the port does not touch a running
// replay.
ReplayThread::ReplayThread(ReplayPort &port, std::string path, int speed,
                           const PortContext &context)
    : PortThread(port, context), m_path(std::move(path)), m_speed(speed)
{
    // Replayed frames are no news for other panels, and the capture may be the very file read.
    m_forwardsFrames = false;
    m_capturesFrames = false;
}

ReplayThread::~ReplayThread()
{
    // Joins the thread while m_reader and m_index still exist; the base destructor would come too
    // late, as run() uses both through the virtual methods.
    stop();
}

std::string ReplayThread::damageText() const
{
    std::lock_guard lock(m_damageMutex);
    return m_damage;
}

// Runs on the new thread. The reason is stored before false is returned, so that connect can fetch
// it with failure() once openLine has reported.
bool ReplayThread::openIo()
{
    if (m_path.empty()) {
        setFailure(QStringLiteral("Keine Mitschnitt-Datei angegeben"));
        return false;
    }
    if (!m_reader.open(m_path)) {
        setFailure(QString::fromStdString(m_reader.errorText()));
        return false;
    }
    return true;
}

void ReplayThread::closeIo()
{
    m_reader.close();
}

// Reads through all records once and notes where every 4096th begins: 10000 records give entries
// for records 0, 4096 and 8192. Returns false when a stop came or the rewind failed, and
// receiveLoop then ends.
bool ReplayThread::readIndex()
{
    m_phase.store(ReplayPhase::Reading, std::memory_order_release);
    CaptureRecord record;
    int64_t count = 0;
    int64_t last = 0;
    for (;;) {
        // Taken before next(), which moves the reader past the record the entry must point to.
        const CaptureReader::Position at = m_reader.position();
        if (!m_reader.next(record))
            break;
        if (count % IndexStep == 0) {
            m_index.push_back(IndexEntry{record.ms, at});
            if (terminating())
                return false;
        }
        ++count;
        last = record.ms;
    }
    {
        std::lock_guard lock(m_damageMutex);
        m_damage = m_reader.damageText();
    }
    // The time of the last readable record. A capture without records gets 0, which differs from
    // the -1 that stands for not read yet.
    m_length.store(last, std::memory_order_relaxed);
    m_clock.store(m_reader.firstUnixStart(), std::memory_order_relaxed);
    PTRACE << "Replay:" << count << "frames," << last << "ms";
    return m_reader.seek(m_index.empty() ? CaptureReader::Position{} : m_index.front().position);
}

// With index entries at 0, 5000 and 9000 ms, a jump to 7000 starts reading at 5000 and stops at
// the first record of 7000 ms or later. The search needs index times that never decrease. On
// return, have tells whether record holds the next one to play.
void ReplayThread::jump(int64_t ms, CaptureRecord &record, bool &have)
{
    // The last index entry at or before the time, then record by record up to it.
    auto it = std::upper_bound(m_index.begin(), m_index.end(), ms,
                               [](int64_t t, const IndexEntry &e) { return t < e.ms; });
    const CaptureReader::Position start =
        it == m_index.begin() ? CaptureReader::Position{} : std::prev(it)->position;
    have = false;
    if (!m_reader.seek(start))
        return;
    while (m_reader.next(record)) {
        if (record.ms >= ms) {
            have = true;
            break;
        }
    }
    // Stores the target, not the time of the record found, so that the gap up to that record is
    // still waited out. A target beyond the end is cut to the length.
    m_position.store(std::min(ms, std::max<int64_t>(0, m_length.load())),
                     std::memory_order_relaxed);
}

// Each pass handles a jump first, then pause, then fetches and times a record. The flag have keeps
// a fetched record across passes until it is due, so waiting skips nothing.
void ReplayThread::receiveLoop()
{
    if (!readIndex())
        return;
    CaptureRecord record;
    bool have = false;
    int64_t recordedBase = 0;
    Clock::time_point wallBase = Clock::now();
    int lastSpeed = -1;
    while (!terminating()) {
        if (m_seekTo.load(std::memory_order_relaxed) >= 0) {
            // Takes the target and clears it in one step, so a newer request is not overwritten.
            // Jumps come before the pause check and therefore work while paused.
            const int64_t target = m_seekTo.exchange(-1, std::memory_order_acquire);
            jump(target, record, have);
            lastSpeed = -1;
        }
        if (m_paused.load(std::memory_order_relaxed)) {
            m_phase.store(ReplayPhase::Paused, std::memory_order_release);
            pauseUnlessStopped(LookInterval);
            // No real speed is -1, so the pace is set anew on resuming. Otherwise the paused time
            // would count as elapsed and the frames would come in a burst.
            lastSpeed = -1;
            continue;
        }
        if (!have) {
            have = m_reader.next(record);
            if (!have) {
                m_phase.store(m_reader.damaged() ? ReplayPhase::Damaged : ReplayPhase::Finished,
                              std::memory_order_release);
                // The thread stays alive at the end of the capture, so that a jump back can resume
                // the replay.
                pauseUnlessStopped(LookInterval);
                continue;
            }
        }
        m_phase.store(ReplayPhase::Playing, std::memory_order_relaxed);
        const int speed = m_speed.load(std::memory_order_relaxed);
        if (speed != lastSpeed) {
            // The pace counts from here; a pause or a jump starts it anew.
            recordedBase = std::min(m_position.load(std::memory_order_relaxed), record.ms);
            wallBase = Clock::now();
            lastSpeed = speed;
        }
        if (speed > 0) {
            // A record 5000 ms after the base is due after 500 ms at speed 10. Microseconds keep
            // short gaps at high speed from being cut to zero.
            const auto due =
                wallBase + std::chrono::microseconds((record.ms - recordedBase) * 1000 / speed);
            const auto now = Clock::now();
            if (due > now) {
                // Rounded up, since a remainder below one millisecond would otherwise become a
                // wait of zero and a busy loop.
                pauseUnlessStopped(std::min(
                    LookInterval, std::chrono::ceil<std::chrono::milliseconds>(due - now)));
                continue;
            }
        }
        // Other records are not decoded, but they still take their time, move the position and
        // count as played.
        if (record.direction == 'R') {
            PortCounters::add(counters().bytesReceived, record.frame.size());
            deliver(record.frame);
        }
        m_position.store(record.ms, std::memory_order_relaxed);
        const int64_t clock = m_reader.clockOf(record.ms);
        if (clock >= 0)
            m_clock.store(clock, std::memory_order_relaxed);
        m_played.store(m_played.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        have = false;
    }
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *ReplayPort::fileSection = nullptr;

ReplayPort::ReplayPort()
{
    m_fileSet = fileSection;
    createBox();
}

ReplayPort::~ReplayPort()
{
    // The thread holds a reference to this port, so it must end before the members go.
    disconnect();
    m_box.reset();
}

ReplayPort *ReplayPort::factory()
{
    return new ReplayPort();
}

void ReplayPort::connect()
{
    if (m_connected)
        return;
    // A failed connect leaves its thread object behind with m_connected false; it is cleared away
    // here before a new one is made.
    disconnect();
    beginConnect();
    m_reportedPhase = ReplayPhase::Idle;
    m_thread = std::make_unique<ReplayThread>(*this, m_fileName, m_speed, context());
    m_thread->setPaused(m_paused);
    m_connected = m_thread->openLine();
    if (m_connected) {
        // m_counted records this step, so that disconnect takes back exactly what was added and a
        // failed open changes nothing.
        replayCount().fetch_add(1, std::memory_order_acq_rel);
        m_counted = true;
    } else {
        noteFailure(m_thread->failure());
    }
    updateBoxText();
}

void ReplayPort::disconnect()
{
    if (!m_thread)
        return;
    m_connected = false;
    // Joined before the count drops, so other ports stay barred from sending until the last frame
    // has been replayed.
    m_thread->stop();
    m_thread.reset();
    if (m_counted)
        replayCount().fetch_sub(1, std::memory_order_acq_rel);
    m_counted = false;
    updateBoxText();
}

void ReplayPort::startReceiving()
{
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

QString ReplayPort::displayName() const
{
    const QString name = QFileInfo(QString::fromStdString(m_fileName)).fileName();
    return name.isEmpty() ? QStringLiteral("Wiedergabe") : QStringLiteral("Wiedergabe ") + name;
}

QStringList ReplayPort::takeLinkNews()
{
    const ReplayPhase now = phase();
    if (now == m_reportedPhase)
        return {};
    // Remembered even for phases without a message, so the end is announced again when a later
    // poll finds it after another phase.
    m_reportedPhase = now;
    if (now == ReplayPhase::Damaged && m_thread)
        return {QStringLiteral("Wiedergabe angehalten: ") +
                QString::fromStdString(m_thread->damageText())};
    if (now == ReplayPhase::Finished)
        return {QStringLiteral("Wiedergabe: Ende des Mitschnitts erreicht")};
    return {};
}

QString ReplayPort::waitingText() const
{
    switch (phase()) {
    case ReplayPhase::Paused:
        return QStringLiteral("Wiedergabe angehalten");
    case ReplayPhase::Finished:
        return QStringLiteral("Ende des Mitschnitts");
    case ReplayPhase::Damaged:
        return QStringLiteral("Mitschnitt beschädigt");
    default:
        return {};
    }
}

void ReplayPort::setFileName(std::string_view name)
{
    if (m_fileName == name)
        return;
    m_fileName.assign(name);
    settingChanged();
}

void ReplayPort::setSpeed(int32_t speed)
{
    // Runs before the comparison, so an unsupported value such as 50 counts as 1 and changes
    // nothing if the speed is already 1.
    if (std::find(std::begin(Speeds), std::end(Speeds), speed) == std::end(Speeds))
        speed = 1;
    if (m_speed == speed)
        return;
    m_speed = speed;
    if (m_thread)
        m_thread->setSpeed(speed);
    updateBoxText();
}

void ReplayPort::setPaused(bool paused)
{
    // Kept without a thread too; connect passes it on, so a replay can start paused.
    m_paused = paused;
    if (m_thread)
        m_thread->setPaused(paused);
    updateBoxText();
}

void ReplayPort::seekTo(int64_t ms)
{
    // Without a connection the request is dropped, not saved for the next connect.
    if (m_thread && m_connected)
        m_thread->seekTo(ms);
}

QString ReplayPort::stateText() const
{
    if (!m_connected)
        return m_failure.isEmpty() ? QStringLiteral("Nicht verbunden") : m_failure;
    switch (phase()) {
    case ReplayPhase::Idle:
        return QStringLiteral("Bereit");
    case ReplayPhase::Reading:
        return QStringLiteral("Mitschnitt wird gelesen …");
    case ReplayPhase::Playing:
        return QStringLiteral("Wiedergabe läuft");
    case ReplayPhase::Paused:
        return QStringLiteral("Angehalten");
    case ReplayPhase::Finished:
        return QStringLiteral("Ende des Mitschnitts");
    case ReplayPhase::Damaged:
        // m_thread is set here, because phase() reports Idle without one.
        return QStringLiteral("Angehalten: ") + QString::fromStdString(m_thread->damageText());
    }
    return {};
}

// 3723456 ms gives 01:02:03,456. Negative times show as zero, and hours do not wrap at 24: they
// take more digits from 100 on.
QString formatReplayTime(int64_t ms)
{
    ms = std::max<int64_t>(0, ms);
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString replaySpeedText(int speed)
{
    return speed > 0 ? QStringLiteral("×%1").arg(speed) : QStringLiteral("max.");
}
