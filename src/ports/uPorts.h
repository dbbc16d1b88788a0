#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/uFLObject.h"
#include "core/uTermEcho.h"
#include "core/uTerminal.h"

class TFLSet;

// What the receive threads reach: the protocol core and the terminal view. Start-up sets it once;
// a port copies it when it connects, so a thread never sees it change under its feet. The echo
// is called on receive threads and must never wait for the GUI thread: Disconnect runs there
// and joins the thread.
struct TPortContext
{
    TTerminal *terminal = nullptr;
    TTermEcho *echo = nullptr;
};

// A port's tile on the interface sheet, as the ports see it. The GUI implements it; the port owns
// its tile and destroys it with itself.
class TPortBoxIface
{
public:
    virtual ~TPortBoxIface() = default;
    virtual void UpdateText() = 0;
};

// The common base of the serial and the UDP port, and the port list with its class operations.
//
// Threads: every operation here, the port list and the settings belong to the GUI thread. Only
// FeedsTerminal is read by the port's receive thread while the GUI thread may change it.
//
// Ownership: ports are created with new by their kind's factory and destroyed with delete (the
// tile's "Entfernen") or by RemoveAll; the constructor enters the port into the port list and
// the destructor takes it out again. A port owns its receive thread while connected and its tile.
class TQXPort : public TFLObject
{
public:
    TQXPort();
    ~TQXPort() override;
    TQXPort(const TQXPort &) = delete;
    TQXPort &operator=(const TQXPort &) = delete;

    bool Connected = false;
    std::unique_ptr<TPortBoxIface> Box;
    std::atomic<bool> FeedsTerminal{false};
    TFLSet *FileSet = nullptr;

    virtual void Connect() {}
    virtual void Disconnect() {}
    virtual void StartReceiving() {}
    virtual bool ConnectionLost() { return false; }
    virtual void Send(std::string_view) {}

    // Hooks the GUI installs at start-up. BoxFactory builds a port's tile (without it, as in
    // tests, a port has no tile). BeforeRemoveAll hides the settings notebook and clears the
    // marked tile; AfterRemoveAll re-stacks the tiles.
    static std::function<std::unique_ptr<TPortBoxIface>(TQXPort &)> BoxFactory;
    static std::function<void()> BeforeRemoveAll;
    static std::function<void()> AfterRemoveAll;

    // The protocol core and the terminal view for the receive threads; set once at start-up.
    static void SetContext(const TPortContext &context);
    static const TPortContext &Context();

    // The port list, in creation order. Position 1 of the list is index 0 here.
    static const std::vector<TQXPort *> &Ports();
    static int PortCount() { return static_cast<int>(Ports().size()); }

    static bool ConnectAll();
    static void DisconnectAll();
    static void StartAll();
    static bool AnyConnectionLost();
    static void SendAll(std::string_view text);
    // n = 1 makes the first port feed the terminal view, n = 0 none.
    static void SetTerminalPort(int n);
    static void RemoveAll();

protected:
    // Called by each kind's constructor once its settings are in place, so that the tile can
    // show them.
    void CreateBox();
    void UpdateBoxText()
    {
        if (Box)
            Box->UpdateText();
    }
};

// The port list as the protocol core and the main window see it: TTerminal::SetPorts takes it,
// the check box "Terminal aktiv" calls SetTerminalPort. Forwards to TQXPort's class operations.
class TPortList : public TPortListIface
{
public:
    bool ConnectAll() override { return TQXPort::ConnectAll(); }
    void DisconnectAll() override { TQXPort::DisconnectAll(); }
    void StartAll() override { TQXPort::StartAll(); }
    bool AnyConnectionLost() override { return TQXPort::AnyConnectionLost(); }
    void SendAll(std::string_view text) override { TQXPort::SendAll(text); }
    void SetTerminalPort(int n) { TQXPort::SetTerminalPort(n); }
    void RemoveAll() { TQXPort::RemoveAll(); }
};
TPortList &PortList();

// One text to send, handed from the GUI thread to a receive thread. The UDP port adds the
// remote station it is meant for.
struct TOutgoing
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
class TPortThread : public QThread
{
public:
    TPortThread(TQXPort &port, const TPortContext &context);
    ~TPortThread() override;

    TQXPort &Port;

    bool Open();
    void Start();
    void Stop();
    void Post(TOutgoing item);

    // Longest wait for data in one read, and so the longest delay of a send or a stop request.
    static constexpr int ReadTimeoutMs = 10;
    static constexpr std::size_t MaxFrameBytes = 255;

protected:
    void run() override;

    // On the thread: create and open the line or socket; false if it failed (traced).
    virtual bool OpenIo() = 0;
    virtual void ReceiveLoop() = 0;
    // On the thread: destroy the line or socket.
    virtual void CloseIo() = 0;

    bool Terminating() const { return terminate_.load(std::memory_order_acquire); }
    // Moves the pending sends into out, in order; false if there were none.
    bool TakeOutgoing(std::vector<TOutgoing> &out);

    bool Feeds() const { return Port.FeedsTerminal.load(std::memory_order_relaxed); }
    void Echo(char c)
    {
        if (context_.echo && Feeds())
            context_.echo->AddChar(c);
    }
    // Decodes one frame under the decode lock and echoes it as a command.
    void Deliver(std::string_view frame);

private:
    enum class Phase { Idle, Opening, Open, Failed, Receiving };

    TPortContext context_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> hasOutgoing_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    Phase phase_ = Phase::Idle;       // guarded by mutex_
    bool finished_ = false;           // guarded by mutex_; run() has done its work
    std::vector<TOutgoing> outgoing_; // guarded by mutex_
    std::string quoted_;              // receive thread only
};

// Maps a received byte as the terminal and the decoder see it: control characters become blanks.
inline char MapControl(char c)
{
    return static_cast<unsigned char>(c) < 32 ? ' ' : c;
}
