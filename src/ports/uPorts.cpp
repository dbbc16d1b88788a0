/*
 * Runs the group operations over one process-wide list of ports and supplies the life cycle of a
 * receive thread. ConnectAll opens the lines, StartAll then lets the waiting threads receive, and
 * DisconnectAll ends them. Between the GUI and a receive thread everything passes through one
 * mutex and a phase value: Open and Stop block until run() reports back, Post queues texts that
 * the subclass's loop collects with TakeOutgoing, and received frames go through Deliver to the
 * decoder and the echo.
 */
#include "ports/uPorts.h"

#include <algorithm>

#include "core/uTrace.h"

namespace {

std::vector<TQXPort *> &portList()
{
    static std::vector<TQXPort *> list;
    return list;
}

TPortContext &portContext()
{
    static TPortContext context;
    return context;
}

} // namespace

std::function<std::unique_ptr<TPortBoxIface>(TQXPort &)> TQXPort::BoxFactory;
std::function<void()> TQXPort::BeforeRemoveAll;
std::function<void()> TQXPort::AfterRemoveAll;

TQXPort::TQXPort()
{
    portList().push_back(this);
}

TQXPort::~TQXPort()
{
    // The kinds have stopped their thread and dropped their tile already; this is the fallback
    // for a tile that only knows the base.
    Box.reset();
    auto &list = portList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    PTRACE << "Remaining Ports:" << list.size();
}

void TQXPort::CreateBox()
{
    if (BoxFactory) {
        // Box must be assigned before the text update, which does nothing while Box is null.
        Box = BoxFactory(*this);
        UpdateBoxText();
    }
}

void TQXPort::SetContext(const TPortContext &context)
{
    portContext() = context;
}

const TPortContext &TQXPort::Context()
{
    return portContext();
}

const std::vector<TQXPort *> &TQXPort::Ports()
{
    return portList();
}

bool TQXPort::ConnectAll()
{
    // An empty list counts as success.
    bool result = true;
    PTRACE << "TQXPort.ConnectAll";
    PTRACE << "Ports:" << portList().size();
    // A copy: a port's Connect must not be able to invalidate the iteration.
    const std::vector<TQXPort *> ports = portList();
    for (TQXPort *p : ports) {
        p->Connect();
        result = result && p->Connected;
        if (!result)
            break;
    }
    // All or nothing: if the second of three ports fails, the third is never tried and the first
    // is closed again. The failed port is included, since it may still hold its finished thread.
    if (!result)
        DisconnectAll();
    return result;
}

void TQXPort::DisconnectAll()
{
    PTRACE << "TQXPort.DisconnectAll";
    const std::vector<TQXPort *> ports = portList();
    for (TQXPort *p : ports)
        p->Disconnect();
}

void TQXPort::StartAll()
{
    for (TQXPort *p : portList())
        p->StartReceiving();
}

bool TQXPort::AnyConnectionLost()
{
    return std::any_of(portList().begin(), portList().end(),
                       [](TQXPort *p) { return p->ConnectionLost(); });
}

void TQXPort::SendAll(std::string_view text)
{
    for (TQXPort *p : portList())
        p->Send(text);
}

void TQXPort::SetTerminalPort(int n)
{
    // With n = 2 and three ports the flags become false, true, false; an n outside the list clears
    // them all.
    int i = 1;
    for (TQXPort *p : portList())
        p->FeedsTerminal.store(i++ == n, std::memory_order_relaxed);
}

// The loop ends only because the destructor shortens the list, so a port must not leave it earlier
// or later than that.
void TQXPort::RemoveAll()
{
    if (BeforeRemoveAll)
        BeforeRemoveAll();
    // Each port takes itself out of the list as it is destroyed; last first.
    while (!portList().empty())
        delete portList().back();
    if (AfterRemoveAll)
        AfterRemoveAll();
}

TPortList &PortList()
{
    static TPortList list;
    return list;
}

// ---------------------------------------------------------------------------------------------

TPortThread::TPortThread(TQXPort &port, const TPortContext &context) : Port(port), context_(context)
{
    // Room for the longest frame and its two quotes, 255 + 2 = 257, so Deliver need not allocate
    // per frame.
    quoted_.reserve(MaxFrameBytes + 2);
}

TPortThread::~TPortThread()
{
    // A subclass has stopped the thread already (run() calls its virtual operations).
    Q_ASSERT(!isRunning());
}

bool TPortThread::Open()
{
    {
        std::lock_guard lock(mutex_);
        // Set before start(): if the phase were still Idle, the wait below would return at once
        // and report success before OpenIo had run.
        phase_ = Phase::Opening;
    }
    start();
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return phase_ != Phase::Opening; });
    return phase_ != Phase::Failed;
}

void TPortThread::Start()
{
    std::lock_guard lock(mutex_);
    // After a failed open, or on a second call, the phase is not Open and nothing happens.
    if (phase_ == Phase::Open) {
        phase_ = Phase::Receiving;
        cv_.notify_all();
    }
}

void TPortThread::Stop()
{
    {
        std::unique_lock lock(mutex_);
        // Stored under the mutex so that run() cannot test its wait condition, miss the flag and
        // then sleep through the notification.
        terminate_.store(true, std::memory_order_release);
        cv_.notify_all();
        // Our own hand-shake before QThread::wait: it makes the end of run() visible to the
        // race detector, which does not see inside Qt's wait.
        if (phase_ != Phase::Idle)
            cv_.wait(lock, [this] { return finished_; });
    }
    wait();
}

void TPortThread::Post(TOutgoing item)
{
    if (Terminating())
        return;
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(item));
    hasOutgoing_.store(true, std::memory_order_release);
}

bool TPortThread::TakeOutgoing(std::vector<TOutgoing> &out)
{
    // Emptied before the swap, or texts already sent would go back into the queue. The unlocked
    // flag test spares an idle loop the mutex.
    out.clear();
    if (!hasOutgoing_.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(mutex_);
    out.swap(outgoing_);
    hasOutgoing_.store(false, std::memory_order_release);
    return !out.empty();
}

void TPortThread::run()
{
    const bool ok = OpenIo();
    bool receive = false;
    {
        std::unique_lock lock(mutex_);
        phase_ = ok ? Phase::Open : Phase::Failed;
        cv_.notify_all();
        if (ok) {
            cv_.wait(lock, [this] { return phase_ == Phase::Receiving || Terminating(); });
            receive = !Terminating();
        }
    }
    if (receive) {
        PTRACE << "Thread started";
        ReceiveLoop();
        PTRACE << "";
        PTRACE << "Thread ended";
    }
    // Also reached after a failed OpenIo, so CloseIo must cope with a half-opened line.
    CloseIo();
    std::lock_guard lock(mutex_);
    finished_ = true;
    cv_.notify_all();
}

void TPortThread::Deliver(std::string_view frame)
{
    bool forwarded = false;
    if (TTerminal *t = context_.terminal) {
        // The guard's scope ends before the echo, so echoing does not prolong the decode lock.
        TDecodeGuard guard(*t, this);
        t->Decode(frame, forwarded);
    }
    if (context_.echo && Feeds()) {
        quoted_.assign(1, '\'');
        quoted_.append(frame);
        quoted_.push_back('\'');
        context_.echo->AddCommand(quoted_, forwarded);
    }
}
