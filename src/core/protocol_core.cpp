/*
 * Decodes incoming frames into the channel table and drives connecting, sending and the periodic
 * refresh. A frame changes its channel under the decode lock, then the instruments on the
 * channel's trigger list are computed or given the text, which leaves them pending; the refresh
 * timer later shows them on the GUI thread. A faster poll timer watches the ports and turns a lost
 * connection into a disconnect with a reason. The lock is not recursive, and decode expects its
 * caller to hold it, while the refresh functions take it themselves.
 */
#include "core/protocol_core.h"

#include <chrono>

#include "core/channel_updates.h"
#include "core/compile_pass.h"
#include "core/conversions.h"
#include "core/trace.h"

namespace {
// The bytes run blue, green, red: 0x00FFFF is green plus red, so yellow, and 0x0000C8 is red at
// 200 of 255.
constexpr BgrColor ColorYellow = 0x00FFFF;
constexpr BgrColor ColorGreen = 0x00FF00;
constexpr BgrColor ColorGrey = 0xC0C0C0;
constexpr BgrColor ColorRed = 0x0000C8;
constexpr BgrColor ColorBlack = 0x000000;
constexpr BgrColor ColorWhite = 0xFFFFFF;

inline bool isTypeLetter(char c)
{
    return c == 'F' || c == 'S';
}

// Stamps a frame on a channel whose age a formula reads; the others skip the clock.
inline void noteFrame(Channel &channel, ProtocolCore::Clock clock)
{
    if (channel.ageWatched) {
        channel.frameTime = clock();
        channel.hasFrame = true;
    }
}

// Guarded by the decode lock.
ChannelUpdate updates[ChannelCount];
} // namespace

const ChannelUpdate &channelUpdate(int channel)
{
    // The reference is to the live entry, so the caller holds the decode lock while reading it and
    // passes an index below ChannelCount.
    return updates[channel];
}

double ProtocolCore::steadySeconds()
{
    // The start is fixed by the first call, so the seconds count from there and not from the start
    // of the system.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ProtocolCore::setClock(Clock clock)
{
    // Clock and wait start change together under the lock, as times from two different clocks
    // cannot be subtracted. Null brings back the steady clock.
    DecodeGuard guard(*this, this);
    m_clock = clock ? clock : &ProtocolCore::steadySeconds;
    m_waitStart = m_clock();
}

ProtocolCore::ProtocolCore(QObject *parent) : QObject(parent)
{
    m_waitStart = m_clock();
    initChannels();
    m_refreshTimer.setInterval(RefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ProtocolCore::refreshTick);
    m_pollTimer.setInterval(PollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ProtocolCore::pollTick);
    // The hook is a plain function pointer, so the lambda captures nothing and gets this object
    // through the context argument.
    setInstrumentDestroyedHook(
        [](void *self, InstrumentCore *e) {
            static_cast<ProtocolCore *>(self)->forgetInstrument(e);
        },
        this);
}

ProtocolCore::~ProtocolCore()
{
    // Instruments may outlive this object; without the reset their destructors would call into a
    // destroyed core.
    setInstrumentDestroyedHook(nullptr, nullptr);
}

void ProtocolCore::forgetInstrument(InstrumentCore *e)
{
    // Waits for a decode running on another thread. The mutex is not recursive, so an instrument
    // must not be destroyed by a thread that already holds the decode lock.
    DecodeGuard guard(*this, this);
    for (Channel &k : m_channel) {
        k.triggerList.remove(e);
        k.senderList.remove(e);
    }
    m_timeDependent.remove(e);
}

void ProtocolCore::initChannels()
{
    for (Channel &k : m_channel) {
        k.value = 0.0;
        k.triggerList.clear();
    }
}

void ProtocolCore::lockDecoder(const void *owner)
{
    m_decodeMutex.lock();
    // Set after locking and cleared before unlocking, so the mark never overwrites that of another
    // holder.
    m_decodeOwner.store(owner, std::memory_order_relaxed);
}

void ProtocolCore::unlockDecoder()
{
    m_decodeOwner.store(nullptr, std::memory_order_relaxed);
    m_decodeMutex.unlock();
}

bool ProtocolCore::decode(std::string_view command, bool &forwarded)
{
    if (traceOn())
        PTRACE << "Decoder:Instruction="
               << QString::fromUtf8(command.data(), qsizetype(command.size()));
    forwarded = false;
    const std::size_t len = command.size();
    if (len == 0 || command.front() != '#' || command.back() != ';')
        return false;

    // The type letter sits at position 3, 4 or 5 (1-based) inside the frame.
    std::size_t d = 0;
    // The channel number thus has one to three characters. In "#12F3.5;" the F is found at
    // position 4, which gives d = 2, the number "12" and the value "3.5".
    for (std::size_t pos = 3; pos <= 5 && pos <= len; ++pos) {
        if (isTypeLetter(command[pos - 1])) {
            d = pos - 2;
            break;
        }
    }
    if (d == 0)
        return false;

    bool ok = false;
    const int32_t n = stringToIntCheck(command.substr(1, d), ok);
    if (!ok)
        return false;
    if (traceOn())
        PTRACE << "Kanal=" << n;
    forwarded = true;

    const char type = command[d + 1];
    // The value text runs from after the type letter up to the ";".
    const std::string_view value = command.substr(d + 2, len - d - 3);

    Channel &channel = m_channel[n];
    // Channel 0 belongs to the console and touches neither the update counters nor the trigger
    // list. The console gets the type letter too: "#0Sabc;" arrives there as "Sabc".
    if (n == 0) {
        noteFrame(channel, m_clock);
        if (m_console && m_console->consoleActive())
            m_console->consoleAdd(command.substr(d + 1, len - d - 2));
        else
            forwarded = false;
        return true;
    }

    if (type == 'F') {
        const double x = stringToFloatCheck(value, ok);
        // A number that cannot be read leaves the channel's value, time stamp and frame count as
        // they were.
        if (!ok) {
            forwarded = false;
            return false;
        }
        // Value and time stamp are stored before the trigger list is walked, so the formulas
        // computed there work with the new frame.
        channel.value = x;
        noteFrame(channel, m_clock);
        ++updates[n].frames;
        updates[n].text = false;
        if (traceOn())
            PTRACE << "Kanal=" << n << " Wert=" << x;
        forwarded = false;
        for (InstrumentCore *e : channel.triggerList) {
            calculate(*this, e);
            forwarded = true;
        }
        // Alarms come after the instruments and share the postfix stack with them, which the
        // decode lock allows. The clock is read only if an alarm depends on a channel's age.
        if (m_alarms)
            m_alarms->channelChanged(n, m_channel, m_stack,
                                     m_alarms->readsAge() ? formulaTime() : FormulaTime{});
    } else {
        // A text frame leaves the channel's number unchanged and evaluates no alarms.
        channel.text.assign(value);
        noteFrame(channel, m_clock);
        ++updates[n].frames;
        updates[n].text = true;
        if (traceOn())
            PTRACE << "Stringeingang:" << QString::fromUtf8(value.data(), qsizetype(value.size()));
        forwarded = false;
        for (InstrumentCore *e : channel.triggerList) {
            deliverText(*this, e);
            forwarded = true;
        }
    }
    return true;
}

void ProtocolCore::send(std::string_view command)
{
    // Text sent while disconnected is dropped, not queued.
    if (!m_connected)
        return;
    if (m_ports)
        m_ports->sendAll(command);
    if (traceOn())
        PTRACE << "Send \"" << QString::fromUtf8(command.data(), qsizetype(command.size())) << "\"";
}

void ProtocolCore::connectPorts()
{
    PTRACE << "Terminal.Connect";
    if (m_connected)
        return;
    if (m_host) {
        m_host->endCompileState();
        m_host->showConnectStatus(ColorYellow, QStringLiteral("Verbinden..."));
    }
    m_failureShown = false;
    // Without a port list the connect counts as successful, so streams and timers run all the
    // same.
    m_connected = m_ports ? m_ports->connectAll() : true;
    if (m_connected) {
        // A channel without a frame counts its age from here: before, nothing could arrive.
        DecodeGuard guard(*this, this);
        m_waitStart = m_clock();
    }
    m_silenceText.clear();
    if (m_host)
        m_host->updateViewStatus();
    if (m_connected) {
        if (m_ports)
            m_ports->startAll();
        startStreams();
        // A port may still be on its way (a broker is reached in the background): the header
        // says so instead of "Verbunden".
        m_silenceText = m_ports ? m_ports->refreshHealth() : QString();
        if (m_host) {
            if (m_silenceText.isEmpty())
                m_host->showConnectStatus(ColorGreen, QStringLiteral("Verbunden"));
            else
                m_host->showConnectStatus(ColorYellow, m_silenceText);
            m_host->showLinkProblem(QString());
            m_host->setAliveVisible(true);
        }
        // The checks of the connection run from this timer; Connect returns at once.
        m_pollTimer.start();
        emit connectedChanged(true);
    } else {
        // No stream was started in this attempt, so streamStop must cope with instruments that are
        // not streaming.
        stopStreams();
        if (m_host) {
            m_host->setAliveVisible(false);
            const QString reason = m_ports ? m_ports->failureText() : QString();
            showDisconnected(reason);
            if (m_ports)
                m_host->showLinkProblem(reason);
        }
    }
}

void ProtocolCore::showDisconnected(const QString &reason)
{
    // Remembered even without a host, so that the next disconnectPorts knows there is a failure to
    // clear although nothing is connected.
    m_failureShown = !reason.isEmpty();
    if (!m_host)
        return;
    if (reason.isEmpty()) {
        m_host->showConnectStatus(ColorGrey, QStringLiteral("Getrennt"));
        return;
    }
    // The status is short: a hint after the dash stays in the tooltip.
    const qsizetype hint = reason.indexOf(QStringLiteral(" \u2013 "));
    // "Port fehlt – Kabel prüfen" is shown as "Port fehlt". A reason without a dash, or one that
    // starts with it, is shown whole.
    m_host->showConnectStatus(ColorRed, hint > 0 ? reason.left(hint) : reason);
}

void ProtocolCore::pollTick()
{
    if (!m_connected) {
        m_pollTimer.stop();
        return;
    }
    if (m_host)
        m_host->pollStep();
    if (m_ports) {
        // A serial line that is lost waits for its device; it says so here, at once.
        const QStringList news = m_ports->takeLinkNews();
        if (!news.isEmpty()) {
            for (const QString &line : news)
                if (m_host)
                    m_host->showLinkProblem(line);
            // Updates the status now instead of at the next refresh pass, up to 400 ms later.
            showHealth();
        }
    }
    if (m_ports && m_ports->anyConnectionLost()) {
        // The disconnect comes first because it sets the grey status, which the red reason then
        // replaces. The ports must therefore still know their reason after disconnectAll.
        disconnectPorts();
        const QString reason = m_ports->failureText();
        showDisconnected(reason);
        if (m_host)
            m_host->showLinkProblem(reason);
    }
}

void ProtocolCore::disconnectPorts()
{
    PTRACE << "TTerminal.Disconnect";
    if (!m_connected) {
        // The next action after a failure takes its red status away.
        if (m_failureShown)
            showDisconnected(QString());
        return;
    }
    m_pollTimer.stop();
    if (m_ports)
        m_ports->disconnectAll();
    m_connected = false;
    stopStreams();
    // A last pass by hand, since the timer has stopped: values still pending are shown.
    // m_connected is already false, so showHealth returns without changing the status.
    refreshTick();
    if (m_host) {
        m_host->showConnectStatus(ColorGrey, QStringLiteral("Getrennt"));
        m_host->setAliveVisible(false);
        m_host->updateViewStatus();
    }
    emit connectedChanged(false);
}

void ProtocolCore::startStreams()
{
    m_refreshTimer.start();
    // Walks a copy, so a streamStart that adds or reorders instruments does not disturb the loop.
    const PointerList<InstrumentCore> list = instrumentList();
    for (InstrumentCore *e : list)
        if (e->m_streaming)
            e->streamStart();
}

void ProtocolCore::stopStreams()
{
    m_refreshTimer.stop();
    const PointerList<InstrumentCore> list = instrumentList();
    for (InstrumentCore *e : list)
        if (e->m_streaming)
            e->streamStop();
}

void ProtocolCore::recalculateTimeDependent()
{
    DecodeGuard guard(*this, this);
    for (InstrumentCore *e : m_timeDependent)
        calculate(*this, e);
}

void ProtocolCore::refreshTick()
{
    // The decode lock is released again before showValue runs, so slow painting does not hold up
    // the receive threads. Formulas recalculated here can be shown in the same pass.
    recalculateTimeDependent();
    for (InstrumentCore *e : refreshList())
        if (e->pending())
            e->showValue();
    refreshAlarms();
    m_aliveBlink = !m_aliveBlink;
    if (m_host)
        m_host->paintAlive(m_aliveBlink ? ColorWhite : ColorBlack);
    showHealth();
}

void ProtocolCore::refreshAlarms()
{
    if (!m_alarms)
        return;
    std::vector<AlarmEvent> events;
    {
        DecodeGuard guard(*this, this);
        m_alarms->evaluateAll(m_channel, m_stack,
                              m_alarms->readsAge() ? formulaTime() : FormulaTime{});
        // Events are taken out under the lock but handed over after it, so the sink may take the
        // lock itself. Without a sink they are dropped here.
        events = m_alarms->takeEvents();
    }
    if (!events.empty() && m_alarmSink)
        m_alarmSink->alarmEvents(events);
}

void ProtocolCore::showHealth()
{
    if (!m_connected || !m_ports)
        return;
    const QString health = m_ports->refreshHealth();
    // The status is written only when the text changes, not at every pass.
    if (health != m_silenceText && m_host) {
        if (health.isEmpty())
            m_host->showConnectStatus(ColorGreen, QStringLiteral("Verbunden"));
        else
            m_host->showConnectStatus(ColorYellow, health);
    }
    m_silenceText = health;
}

void ProtocolCore::addTrigger(int channel, InstrumentCore *e)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    PointerList<InstrumentCore> &list = m_channel[channel].triggerList;
    // An instrument listed twice would be computed twice for each frame, as when its formula names
    // the channel more than once.
    if (!list.contains(e))
        list.add(e);
}

void ProtocolCore::addSender(int channel, InstrumentCore *e)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    // Only the trigger list is searched, as the channel list view relies on.
    if (!m_channel[channel].triggerList.contains(e))
        m_channel[channel].senderList.add(e);
}

void ProtocolCore::clearTriggers()
{
    // Takes no lock itself: decode walks these lists on a receive thread, so the caller must hold
    // the decode lock.
    for (Channel &k : m_channel)
        k.triggerList.clear();
}

void ProtocolCore::clearSenders()
{
    // Only the pointers go; the instruments belong to others.
    for (Channel &k : m_channel)
        k.senderList.clear();
}
