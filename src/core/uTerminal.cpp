/*
 * Turns received frames such as "#12F3.5;" into channel values or texts and sets off the elements
 * listed for that channel; it also opens, watches and closes the connection. Decode stores the new
 * content first and then walks the trigger list that AddTrigger fills, while RefreshTick later
 * shows elements with a pending value. Connect starts the streams and the poll timer, whose tick
 * calls Disconnect once a port is lost. The decode lock keeps an element's removal from
 * overlapping with a decode. Ports, host and console may each be null.
 */
#include "core/uTerminal.h"

#include "core/uCompile.h"
#include "core/uConvert.h"
#include "core/uTrace.h"

namespace {
// The bytes run blue, green, red from high to low, so 0x00FFFF is yellow, not cyan.
constexpr TColor ColorYellow = 0x00FFFF;
constexpr TColor ColorGreen = 0x00FF00;
constexpr TColor ColorGrey = 0xC0C0C0;
constexpr TColor ColorBlack = 0x000000;
constexpr TColor ColorWhite = 0xFFFFFF;

inline bool IsTypeLetter(char c)
{
    return c == 'F' || c == 'S';
}
} // namespace

TTerminal::TTerminal(QObject *parent) : QObject(parent)
{
    InitChannels();
    RefreshTimer.setInterval(RefreshIntervalMs);
    connect(&RefreshTimer, &QTimer::timeout, this, &TTerminal::RefreshTick);
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &TTerminal::PollTick);
    // The hook is a plain function without captures, so this object travels along as the void
    // pointer.
    SetElementDestroyedHook(
        [](void *self, TElementCore *e) { static_cast<TTerminal *>(self)->ForgetElement(e); },
        this);
}

TTerminal::~TTerminal()
{
    // Without this, an element destroyed later would call into a terminal that no longer exists.
    SetElementDestroyedHook(nullptr, nullptr);
}

void TTerminal::ForgetElement(TElementCore *e)
{
    // Waits for a running decode, so no trigger loop is walking a list while it shrinks. The mutex
    // is not recursive: a thread that already holds the decode lock must not get here.
    TDecodeGuard guard(*this, this);
    for (TKanal &k : Channel) {
        k.TriggerList.Remove(e);
        k.SenderList.Remove(e);
    }
}

void TTerminal::InitChannels()
{
    for (TKanal &k : Channel) {
        k.Value = 0.0;
        k.TriggerList.Clear();
    }
}

void TTerminal::LockDecoder(const void *owner)
{
    decodeMutex_.lock();
    // Set after locking and cleared before unlocking, so the mark never outlasts its holder's
    // lock. Relaxed order is enough because the mutex itself orders the channel data.
    decodeOwner_.store(owner, std::memory_order_relaxed);
}

void TTerminal::UnlockDecoder()
{
    decodeOwner_.store(nullptr, std::memory_order_relaxed);
    decodeMutex_.unlock();
}

void TTerminal::Decode(std::string_view command, bool &forwarded)
{
    if (TraceOn())
        PTRACE << "Decoder:Instruction="
               << QString::fromUtf8(command.data(), qsizetype(command.size()));
    forwarded = false;
    const std::size_t len = command.size();
    if (len == 0 || command.front() != '#' || command.back() != ';')
        return;

    // The type letter sits at position 3, 4 or 5 (1-based) inside the frame.
    std::size_t d = 0;
    // d becomes the length of the channel number: in "#12F3.5;" the F is at position 4, so d = 2.
    // At most three characters fit before the letter, so a decimal number cannot exceed 999, the
    // last index of Channel.
    for (std::size_t pos = 3; pos <= 5 && pos <= len; ++pos) {
        if (IsTypeLetter(command[pos - 1])) {
            d = pos - 2;
            break;
        }
    }
    if (d == 0)
        return;

    bool ok = false;
    const int32_t n = StrToIntCheck(command.substr(1, d), ok);
    if (!ok)
        return;
    if (TraceOn())
        PTRACE << "Kanal=" << n;
    forwarded = true;

    // For "#12F3.5;" len is 8 and d is 2: the type is at index 3 and the value is the 3 characters
    // from index 4. The letter cannot be the last character, which is ";", so the value length
    // never drops below 0.
    const char type = command[d + 1];
    // The value text runs from after the type letter up to the ";".
    const std::string_view value = command.substr(d + 2, len - d - 3);

    // Channel 0 has no table entry in use here; the console gets the text with its type letter but
    // without the ";", so "#0SHi;" arrives as "SHi".
    if (n == 0) {
        if (console_ && console_->ConsoleActive())
            console_->ConsoleAdd(command.substr(d + 1, len - d - 2));
        else
            forwarded = false;
        return;
    }

    TKanal &channel = Channel[n];
    if (type == 'F') {
        const double x = StrToFloatCheck(value, ok);
        // A malformed number leaves the channel's previous value in place.
        if (!ok) {
            forwarded = false;
            return;
        }
        channel.Value = x;
        if (TraceOn())
            PTRACE << "Kanal=" << n << " Wert=" << x;
        // From here on, true means at least one element was triggered; a value stored in a channel
        // without triggers reports false.
        forwarded = false;
        for (TElementCore *e : channel.TriggerList) {
            Calculate(*this, e);
            forwarded = true;
        }
    } else {
        channel.Text.assign(value);
        if (TraceOn())
            PTRACE << "Stringeingang:" << QString::fromUtf8(value.data(), qsizetype(value.size()));
        forwarded = false;
        for (TElementCore *e : channel.TriggerList) {
            DeliverText(*this, e);
            forwarded = true;
        }
    }
}

void TTerminal::Send(std::string_view command)
{
    if (!Connected)
        return;
    if (ports_)
        ports_->SendAll(command);
    if (TraceOn())
        PTRACE << "Send \"" << QString::fromUtf8(command.data(), qsizetype(command.size())) << "\"";
}

void TTerminal::Connect()
{
    PTRACE << "Terminal.Connect";
    if (Connected)
        return;
    if (host_) {
        host_->EndCompileState();
        host_->ShowConnectStatus(ColorYellow, QStringLiteral("Verbinden..."));
    }
    // With no port list set, the connection counts as open.
    Connected = ports_ ? ports_->ConnectAll() : true;
    if (host_)
        host_->UpdateViewStatus();
    if (Connected) {
        if (ports_)
            ports_->StartAll();
        StartStreams();
        if (host_) {
            host_->ShowConnectStatus(ColorGreen, QStringLiteral("Verbunden"));
            host_->SetAliveVisible(true);
        }
        // The checks of the connection run from this timer; Connect returns at once.
        pollTimer_.start();
        emit connectedChanged(true);
    } else {
        // A failed attempt ends here without emitting connectedChanged.
        StopStreams();
        if (host_) {
            host_->ShowConnectStatus(ColorGrey, QStringLiteral("Getrennt"));
            host_->SetAliveVisible(false);
        }
    }
}

void TTerminal::PollTick()
{
    if (!Connected) {
        pollTimer_.stop();
        return;
    }
    if (host_)
        host_->PollStep();
    if (ports_ && ports_->AnyConnectionLost())
        Disconnect();
}

void TTerminal::Disconnect()
{
    PTRACE << "TTerminal.Disconnect";
    if (!Connected)
        return;
    pollTimer_.stop();
    if (ports_)
        ports_->DisconnectAll();
    Connected = false;
    StopStreams();
    // The refresh timer has just stopped, so this last pass shows what is still pending.
    RefreshTick();
    if (host_) {
        host_->ShowConnectStatus(ColorGrey, QStringLiteral("Getrennt"));
        host_->SetAliveVisible(false);
        host_->UpdateViewStatus();
    }
    emit connectedChanged(false);
}

void TTerminal::StartStreams()
{
    RefreshTimer.start();
    // The loop runs over a copy, so a StreamStart that changes the element list cannot invalidate
    // the iteration.
    const TPtrList<TElementCore> list = ElementList();
    for (TElementCore *e : list)
        if (e->Streaming)
            e->StreamStart();
}

void TTerminal::StopStreams()
{
    RefreshTimer.stop();
    const TPtrList<TElementCore> list = ElementList();
    for (TElementCore *e : list)
        if (e->Streaming)
            e->StreamStop();
}

void TTerminal::RefreshTick()
{
    for (TElementCore *e : RefreshList())
        if (e->Pending())
            e->ShowValue();
    // Flips on each pass, so at the 400 ms interval a full blink takes 800 ms.
    AliveBlink = !AliveBlink;
    if (host_)
        host_->PaintAlive(AliveBlink ? ColorWhite : ColorBlack);
}

void TTerminal::AddTrigger(int channel, TElementCore *e)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    TPtrList<TElementCore> &list = Channel[channel].TriggerList;
    // A repeated add is ignored, so one frame triggers an element once; Decode follows the order
    // of adding.
    if (!list.Contains(e))
        list.Add(e);
}

void TTerminal::AddSender(int channel, TElementCore *e)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    // Only the trigger list is searched, as the channel list view relies on.
    if (!Channel[channel].TriggerList.Contains(e))
        Channel[channel].SenderList.Add(e);
}

void TTerminal::ClearTriggers()
{
    for (TKanal &k : Channel)
        k.TriggerList.Clear();
}

void TTerminal::ClearSenders()
{
    for (TKanal &k : Channel)
        k.SenderList.Clear();
}
