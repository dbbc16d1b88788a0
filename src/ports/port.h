#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol_core.h"
#include "core/section_object.h"
#include "core/terminal_echo.h"
#include "ports/framing.h"
#include "ports/poll_requests.h"

class SectionDefinition;

// What the receive threads reach: the protocol core and the terminal view. Start-up sets it once;
// a port copies it when it connects, so a thread never sees it change under its feet. The echo
// is called on receive threads and must never wait for the GUI thread: Disconnect runs there
// and joins the thread.
struct PortContext
{
    ProtocolCore *core = nullptr;
    TerminalEcho *echo = nullptr;
};

// A port's tile on the interface sheet, as the ports see it. The GUI implements it; the port owns
// its tile and destroys it with itself.
class PortTileInterface
{
public:
    virtual ~PortTileInterface() = default;
    virtual void updateText() = 0;
};

// What a port's receive thread counts while connected. One writer, the receive thread (reset
// happens on the GUI thread before the thread starts); any thread may read. The writer adds with
// a plain load and store, so counting costs no locked instruction on the decoding path.
struct PortCounters
{
    std::atomic<uint64_t> bytesReceived{0};
    std::atomic<uint64_t> framesDecoded{0};
    std::atomic<uint64_t> framesRejected{0};
    std::atomic<uint64_t> framesSent{0};
    std::atomic<uint64_t> datagrams{0};

    static void add(std::atomic<uint64_t> &c, uint64_t n)
    {
        c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    static uint64_t get(const std::atomic<uint64_t> &c)
    {
        return c.load(std::memory_order_relaxed);
    }
    void reset()
    {
        for (std::atomic<uint64_t> *c :
             {&bytesReceived, &framesDecoded, &framesRejected, &framesSent, &datagrams})
            c->store(0, std::memory_order_relaxed);
    }
};

// The common base of the serial and the UDP port, and the port list with its class operations.
//
// Threads: every operation here, the port list and the settings belong to the GUI thread. Only
// m_feedsTerminal is read by the port's receive thread while the GUI thread may change it.
//
// Ownership: ports are created with new by their kind's factory and destroyed with delete (the
// tile's "Entfernen") or by removeAll; the constructor enters the port into the port list and
// the destructor takes it out again. A port owns its receive thread while connected and its tile.
class Port : public SectionObject
{
public:
    Port();
    ~Port() override;
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    bool m_connected = false;
    std::unique_ptr<PortTileInterface> m_box;
    std::atomic<bool> m_feedsTerminal{false};
    SectionDefinition *m_fileSet = nullptr;

    virtual void connect() {}
    virtual void disconnect() {}
    virtual void startReceiving() {}
    virtual bool connectionLost() { return false; }
    virtual void send(std::string_view) {}

    // The port as the user knows it, for reasons and the tile: the device name or the address.
    virtual QString displayName() const { return {}; }
    // While connected: the line was lost and the port waits for its device to come back.
    virtual bool waitingForDevice() const { return false; }
    // While connected: what the port waits for, for the header and the tile ("Warte auf
    // Gerät …"); empty while it waits for nothing.
    virtual QString waitingText() const;
    // While connected, every poll: what happened to the line since the last call (lost, back),
    // as lines for the console and the status tooltip.
    virtual QStringList takeLinkNews() { return {}; }

    // Link health, GUI thread only except for the counters.
    PortCounters m_counters;
    // Why the last connect failed or the line was lost, in German with the port's name; empty
    // while all is well. Cleared at every connect.
    QString m_failure;
    // Seconds without a decoded frame before the port counts as silent; 0 switches it off.
    int32_t m_silenceSeconds = DefaultSilenceSeconds;
    static constexpr int32_t DefaultSilenceSeconds = 3;
    int32_t getSilenceSeconds() const { return m_silenceSeconds; }
    void setSilenceSeconds(int32_t v) { m_silenceSeconds = v < 0 ? 0 : v; }
    // The requests the port sends by itself while connected, each at its own period. A change
    // while connected takes effect at once.
    const std::vector<PollRequest> &pollRequests() const { return m_pollRequests; }
    void setPollRequests(const std::vector<PollRequest> &requests);
    // Replaces the request at index, or appends it when index is at or past the end.
    void setPollRequest(int index, const PollRequest &request);
    bool polling() const { return m_poller && m_poller->running(); }
    const PortPoller *poller() const { return m_poller.get(); }
    // Whole seconds since the last decoded frame (or since connecting) while that exceeds the
    // threshold and the port is connected; 0 otherwise. Updated by checkSilence.
    int silentFor() const { return m_connected ? m_silentFor : 0; }
    // The refresh pass: notes whether frames came since the last pass and updates the tile.
    void checkSilence(std::chrono::steady_clock::time_point now);

    // Hooks the GUI installs at start-up. boxFactory builds a port's tile (without it, as in
    // tests, a port has no tile). beforeRemoveAll hides the settings notebook and clears the
    // marked tile; afterRemoveAll re-stacks the tiles.
    static std::function<std::unique_ptr<PortTileInterface>(Port &)> boxFactory;
    static std::function<void()> beforeRemoveAll;
    static std::function<void()> afterRemoveAll;

    // The protocol core and the terminal view for the receive threads; set once at start-up.
    static void setContext(const PortContext &context);
    static const PortContext &context();

    // The port list, in creation order. Position 1 of the list is index 0 here.
    static const std::vector<Port *> &ports();
    static int portCount() { return static_cast<int>(ports().size()); }

    static bool connectAll();
    static void disconnectAll();
    static void startAll();
    static bool anyConnectionLost();
    static void sendAll(std::string_view text);
    // Hands a text to one port for sending, the way every send goes: into the capture, and
    // nowhere at all while a replay runs (nothing may reach a device then).
    static void sendThrough(Port &port, std::string_view text);
    // While a replay port is connected, the ports send nothing and forward nothing.
    static bool replayRunning() { return replayCount().load(std::memory_order_acquire) > 0; }
    // The reason of the last failed connectAll or lost line (empty if none).
    static QString lastFailure();
    // takeLinkNews of every port, in list order.
    static QStringList takeAllLinkNews();
    // Every refresh pass while connected: silence and tiles of all ports. Returns the German
    // status text while a port waits (its waitingText, such as "Warte auf Gerät …") or is silent
    // ("Keine Daten seit 12 s"), else an empty text. With several ports connected the text
    // names the port it is about ("COM3: Keine Daten seit 12 s"), or says how many they are
    // ("2 von 3 Schnittstellen: Keine Daten seit 12 s", the longest silence).
    static QString
    refreshHealth(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // n = 1 makes the first port feed the terminal view, n = 0 none.
    static void setTerminalPort(int n);
    static void removeAll();

protected:
    // Called by each kind's constructor once its settings are in place, so that the tile can
    // show them.
    void createBox();
    // The kinds call these around opening: counters and reason reset, silence clock started.
    void beginConnect();
    // Records a failed open or a lost line with the thread's reason.
    void noteFailure(const QString &reason);
    // A setter changed a setting: the reason of the last failure was about the old settings and
    // goes, unless a connection still runs with them.
    void settingChanged();
    void updateBoxText()
    {
        if (m_box)
            m_box->updateText();
    }
    // A replay port counts itself in while connected.
    static std::atomic<int> &replayCount();

private:
    void startPolling();
    void stopPolling();

    std::vector<PollRequest> m_pollRequests;
    std::unique_ptr<PortPoller> m_poller;
    std::chrono::steady_clock::time_point m_lastFrameTime{};
    uint64_t m_lastFrameCount = 0;
    int m_silentFor = 0;
};

// The port list as the protocol core and the main window see it: ProtocolCore::setPorts takes it,
// the check box "Terminal aktiv" calls setTerminalPort. Forwards to Port's class operations.
class PortList : public PortListInterface
{
public:
    bool connectAll() override { return Port::connectAll(); }
    void disconnectAll() override { Port::disconnectAll(); }
    void startAll() override { Port::startAll(); }
    bool anyConnectionLost() override { return Port::anyConnectionLost(); }
    void sendAll(std::string_view text) override { Port::sendAll(text); }
    QString failureText() const override { return Port::lastFailure(); }
    QString refreshHealth() override { return Port::refreshHealth(); }
    QStringList takeLinkNews() override { return Port::takeAllLinkNews(); }
    void setTerminalPort(int n) { Port::setTerminalPort(n); }
    void removeAll() { Port::removeAll(); }
};
PortList &portList();

// One text to send, handed from the GUI thread to a receive thread. The UDP port adds the
// remote station it is meant for.
struct OutgoingText
{
    std::string text;
    std::string remoteIp;
    std::string remotePort;
};

// The part the serial and the UDP receive thread share: opening in the thread, the start signal,
// the stop flag, the hand-over of sends and the way into the decoder and the terminal echo.
//
// Threads: the line or socket is created, used and destroyed in run() only. Open, Start, Stop
// and Post are called on the GUI thread. Open reports synchronously whether the line opened; the
// thread then waits for Start (it is "created suspended") or Stop. Stop sets the atomic stop flag
// and joins; a subclass's destructor must call it before its own members go away.
class PortThread : public QThread
{
public:
    PortThread(Port &port, const PortContext &context);
    ~PortThread() override;

    Port &m_port;

    bool openLine();
    // Why the line failed to open or was lost, in German. Written by the thread, read by the GUI
    // thread after the thread reported the failure; a copy, as a later loss may rewrite it.
    QString failure() const
    {
        std::lock_guard lock(m_failureMutex);
        return m_failure;
    }
    void releaseThread();
    void stop();
    void post(OutgoingText item);

    // Longest wait for data in one read, and so the longest delay of a send or a stop request.
    static constexpr int ReadTimeoutMs = 10;

protected:
    void run() override;

    // On the thread: create and open the line or socket; false if it failed (traced).
    virtual bool openIo() = 0;
    virtual void receiveLoop() = 0;
    // On the thread: destroy the line or socket.
    virtual void closeIo() = 0;

    bool terminating() const { return m_terminate.load(std::memory_order_acquire); }
    // Moves the pending sends into out, in order; false if there were none.
    bool takeOutgoing(std::vector<OutgoingText> &out);

    bool feeds() const { return m_port.m_feedsTerminal.load(std::memory_order_relaxed); }
    void echo(char c)
    {
        if (m_context.echo && feeds())
            m_context.echo->addChar(c);
    }
    // After a text went out on the line: shown in the terminal view if this port feeds it.
    void echoSent(std::string_view text)
    {
        if (m_context.echo && feeds())
            m_context.echo->addSent(text);
    }
    // Hands the frame on to the forwarding targets if this port's frames are forwarded, decodes
    // it under the decode lock, counts it and echoes it as a command.
    void deliver(std::string_view frame);
    PortCounters &counters() { return m_port.m_counters; }
    void setFailure(const QString &reason)
    {
        std::lock_guard lock(m_failureMutex);
        m_failure = reason;
    }
    // Waits the given time unless a stop comes first; false if the thread is to end.
    bool pauseUnlessStopped(std::chrono::milliseconds duration);

    // False for a port whose received frames must not be forwarded (the forwarding port
    // itself, so that frames never go round in circles). Set before the thread starts.
    bool m_forwardsFrames = true;
    // False for a port whose frames must not go into the capture (a replay, which may read the
    // very file). Set before the thread starts.
    bool m_capturesFrames = true;
    // The port's name as the capture lines show it; fixed while connected.
    std::string m_captureName;

private:
    enum class Phase { Idle, Opening, Open, Failed, Receiving };

    PortContext m_context;
    std::atomic<bool> m_terminate{false};
    std::atomic<bool> m_hasOutgoing{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Phase m_phase = Phase::Idle;          // guarded by mutex_
    bool m_finished = false;              // guarded by mutex_; run() has done its work
    std::vector<OutgoingText> m_outgoing; // guarded by mutex_
    std::string m_quoted;                 // receive thread only
    mutable std::mutex m_failureMutex;
    QString m_failure; // guarded by m_failureMutex; see failure()
};

// A receiver of the frames that ports take in, such as a broker port that publishes them for
// other panels.
//
// Threads: forwardFrame runs on the receive thread that took the frame in, under the forwarding
// lock; it must only hand the frame over (never wait for another thread). A target that is
// removed is never called afterwards, so it may be destroyed once removeForwardTarget returned.
class FrameForwardTarget
{
public:
    virtual ~FrameForwardTarget() = default;
    virtual void forwardFrame(std::string_view frame) = 0;
};

void addForwardTarget(FrameForwardTarget *target);
void removeForwardTarget(FrameForwardTarget *target);
