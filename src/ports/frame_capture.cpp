/*
 * Writes frames to a capture file on a thread of its own, so that the threads delivering them only
 * copy bytes into memory. recordLocked() packs each frame into m_pending under m_mutex;
 * writerLoop() swaps that block out and writeBlock() turns it into text lines for zlib. start()
 * opens the file before the thread exists and stop() joins it before closing, so m_file is never
 * used by two threads at once. CaptureSettings decides when a capture runs, from its switch, the
 * file name and the ports' connections.
 */
#include "ports/frame_capture.h"

#include <zlib.h>

#include <cstring>

#include "core/trace.h"
#include "ports/capture_format.h"
#include "ports/port.h"
#include "project/project_file.h"

namespace {

// One frame in the pending block: its time and the lengths, then the port name and the frame.
struct PendingHeader
{
    // Steady clock ticks since m_start; writeBlock() converts them to milliseconds, which keeps
    // the work under the lock small.
    int64_t ticks;
    uint16_t frameLength;
    uint8_t portLength;
    char direction;
};

gzFile asFile(void *f)
{
    return static_cast<gzFile>(f);
}

} // namespace

FrameCapture::~FrameCapture()
{
    stop();
}

FrameCapture &FrameCapture::instance()
{
    static FrameCapture capture;
    return capture;
}

bool FrameCapture::start(const std::string &path)
{
    // Ends a capture still running, so that no writer thread touches the fields reset below.
    stop();
    {
        std::lock_guard lock(m_failureMutex);
        m_failure.clear();
        m_failureNew = false;
    }
    m_lossReported = false;
    m_written.store(0, std::memory_order_relaxed);
    m_lost.store(0, std::memory_order_relaxed);
    m_path = path;
    // Level 1: text of frames compresses well even so, and the writer keeps up with the fastest
    // ports on a slow machine. "T" writes a plain file through the same calls.
    const char *mode = isCompressedName(path) ? "ab1" : "abT";
    gzFile file = gzopen(path.c_str(), mode);
    if (!file) {
        fail(QStringLiteral("Mitschnitt-Datei nicht beschreibbar: ") +
             QString::fromStdString(path));
        return false;
    }
    gzbuffer(file, 256 * 1024);
    const auto unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string header = captureHeaderLine(unixMs);
    // Flushed at once, so that a file that cannot be written is noticed here, where start() can
    // still return false.
    if (gzwrite(file, header.data(), unsigned(header.size())) <= 0 ||
        gzflush(file, Z_SYNC_FLUSH) != Z_OK) {
        gzclose(file);
        fail(QStringLiteral("Mitschnitt-Datei nicht beschreibbar: ") +
             QString::fromStdString(path));
        return false;
    }
    m_file = file;
    m_lastMs = 0;
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_pending.reserve(1 << 20);
        m_stopping = false;
        m_start = std::chrono::steady_clock::now();
        // Set last, when the block and the start time are ready. Frames that arrive before the
        // thread runs wait in m_pending.
        m_active.store(true, std::memory_order_release);
    }
    m_thread = std::thread([this] { writerLoop(); });
    PTRACE << "Capture started" << QString::fromStdString(path);
    return true;
}

void FrameCapture::stop()
{
    // Asks for the thread, not for m_active: after a write error m_active is already false, but
    // the thread still has to be joined and the file closed.
    if (!m_thread.joinable())
        return;
    {
        // Changing m_stopping under the lock keeps the wake-up from slipping in between the
        // writer's test and its wait.
        std::lock_guard lock(m_mutex);
        m_active.store(false, std::memory_order_release);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The writer takes the last block out and flushes it before it ends, so the file may be closed
    // only after the join.
    m_thread.join();
    if (m_file)
        gzclose(asFile(m_file));
    m_file = nullptr;
    PTRACE << "Capture stopped";
}

void FrameCapture::recordLocked(char direction, std::string_view port, std::string_view frame)
{
    // Longer names and frames are cut to what the length fields of PendingHeader can hold.
    const std::size_t portLength = std::min<std::size_t>(port.size(), 255);
    const std::size_t frameLength = std::min<std::size_t>(frame.size(), 65535);
    const std::size_t size = sizeof(PendingHeader) + portLength + frameLength;
    std::lock_guard lock(m_mutex);
    // Tested under the same lock in which stop() clears it, so no frame can be added behind the
    // writer's last swap.
    if (!m_active.load(std::memory_order_relaxed))
        return;
    // When the writer falls behind, the new frame is dropped and counted; those already pending
    // stay, and memory stays bounded.
    if (m_pending.size() + size > MaxPendingBytes) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Taken under the lock, so that the block is in time order whichever thread comes first.
    const PendingHeader h{(std::chrono::steady_clock::now() - m_start).count(),
                          uint16_t(frameLength), uint8_t(portLength), direction};
    const std::size_t at = m_pending.size();
    m_pending.resize(at + size);
    char *p = m_pending.data() + at;
    // Copied bytewise because headers land on unaligned offsets: after a 16-byte header, a 3-byte
    // port and a 10-byte frame the next one starts at 29.
    std::memcpy(p, &h, sizeof h);
    std::memcpy(p + sizeof h, port.data(), portLength);
    std::memcpy(p + sizeof h + portLength, frame.data(), frameLength);
}

// Wakes after each WriteInterval or when stop() notifies. After an error it keeps emptying the
// pending block without writing, until stop() ends it.
void FrameCapture::writerLoop()
{
    std::vector<char> block;
    block.reserve(1 << 20);
    auto lastFlush = std::chrono::steady_clock::now();
    bool ok = true;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, WriteInterval, [this] { return m_stopping; });
            stopping = m_stopping;
            // Trades the filled block for the empty one, so the slow compression happens outside
            // the lock and both vectors keep their capacity.
            block.swap(m_pending);
        }
        if (ok && !block.empty() && !writeBlock(block))
            ok = false;
        block.clear();
        const auto now = std::chrono::steady_clock::now();
        // Flushing lets a reader see recent lines while the capture runs, but each flush costs
        // compression, hence the interval; at the end it is done regardless.
        if (ok && (stopping || now - lastFlush >= FlushInterval)) {
            if (gzflush(asFile(m_file), Z_SYNC_FLUSH) != Z_OK)
                ok = false;
            lastFlush = now;
        }
        // m_active is cleared below, so the error is reported once and recordLocked() takes no
        // more frames.
        if (!ok && active()) {
            int error = 0;
            fail(QStringLiteral("Mitschnitt: Schreibfehler (%1)")
                     .arg(QString::fromLocal8Bit(gzerror(asFile(m_file), &error))));
            std::lock_guard lock(m_mutex);
            m_active.store(false, std::memory_order_release);
        }
        if (stopping)
            break;
    }
}

bool FrameCapture::writeBlock(const std::vector<char> &block)
{
    m_text.clear();
    uint64_t frames = 0;
    std::size_t at = 0;
    // Walks the layout recordLocked() wrote; both must change together.
    while (at + sizeof(PendingHeader) <= block.size()) {
        PendingHeader h{};
        std::memcpy(&h, block.data() + at, sizeof h);
        const char *port = block.data() + at + sizeof h;
        const char *frame = port + h.portLength;
        at += sizeof h + h.portLength + h.frameLength;
        const auto ticks = std::chrono::steady_clock::duration(h.ticks);
        // Never backwards, which a reader takes as damage.
        m_lastMs = std::max<int64_t>(
            m_lastMs, std::chrono::duration_cast<std::chrono::milliseconds>(ticks).count());
        appendCaptureLine(m_text, m_lastMs, h.direction, std::string_view(port, h.portLength),
                          std::string_view(frame, h.frameLength));
        ++frames;
    }
    if (m_text.empty())
        return true;
    // gzwrite returns 0 on an error, so anything but the full length is a failure, and the block's
    // frames are then not counted as written.
    if (gzwrite(asFile(m_file), m_text.data(), unsigned(m_text.size())) != int(m_text.size()))
        return false;
    m_written.fetch_add(frames, std::memory_order_relaxed);
    return true;
}

void FrameCapture::fail(const QString &reason)
{
    PTRACE << reason;
    std::lock_guard lock(m_failureMutex);
    m_failure = reason;
    m_failureNew = true;
}

QString FrameCapture::failure() const
{
    std::lock_guard lock(m_failureMutex);
    return m_failure;
}

// Hands out each failure once, while failure() keeps returning it. Lost frames are reported once
// per capture, since start() resets the mark.
QStringList FrameCapture::takeNews()
{
    QStringList news;
    {
        std::lock_guard lock(m_failureMutex);
        if (m_failureNew)
            news << m_failure;
        m_failureNew = false;
    }
    if (!m_lossReported && framesLost() > 0) {
        m_lossReported = true;
        news << QStringLiteral("Mitschnitt kommt nicht nach: Rahmen gehen verloren");
    }
    return news;
}

// ---------------------------------------------------------------------------------------------

CaptureSettings &CaptureSettings::instance()
{
    static CaptureSettings settings;
    return settings;
}

void CaptureSettings::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    apply();
}

void CaptureSettings::setFileName(std::string_view name)
{
    if (m_fileName == name)
        return;
    m_fileName.assign(name);
    // A running capture goes on in the new file.
    if (FrameCapture::instance().running())
        FrameCapture::instance().stop();
    // apply() leaves a running capture alone, so without the stop above the new name would have no
    // effect.
    apply();
}

void CaptureSettings::reset()
{
    m_enabled = false;
    m_fileName.clear();
    apply();
}

// Brings the capture in line with the settings: it runs only while enabled, with a file name and
// at least one connected port. Calling it again without a change leaves a running capture as it
// is.
void CaptureSettings::apply()
{
    FrameCapture &capture = FrameCapture::instance();
    bool connected = false;
    for (const Port *p : Port::ports())
        connected = connected || p->m_connected;
    if (m_enabled && connected && !m_fileName.empty()) {
        if (!capture.running()) {
            // A name without a folder is taken in the project's folder.
            std::string path = m_fileName;
            // Joined to the name without a separator, so the folder has to end with one.
            const std::string &folder = projectFile().m_projectFolder;
            if (!folder.empty() && path.find('/') == std::string::npos &&
                path.find('\\') == std::string::npos)
                path = folder + path;
            capture.start(path);
        }
    } else {
        capture.stop();
    }
    // Called on every apply(), also when nothing was started or stopped.
    if (m_changed)
        m_changed();
}
