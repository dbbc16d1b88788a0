#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/alarm_set.h"
#include "core/channel.h"
#include "core/formula_interpreter.h"
#include "core/instrument_core.h"

// The ports as the protocol core sees them: all opened, started, watched, fed and closed together.
class PortListInterface
{
public:
    virtual ~PortListInterface() = default;
    virtual bool connectAll() = 0;
    virtual void disconnectAll() = 0;
    virtual void startAll() = 0;
    virtual bool anyConnectionLost() = 0;
    virtual void sendAll(std::string_view text) = 0;
    // Why the last connectAll failed or a line was lost, in German; empty if no reason is known.
    virtual QString failureText() const { return {}; }
    // Called by every refresh pass while connected; the status text while a port waits for its
    // device or is silent, else an empty text.
    virtual QString refreshHealth() { return {}; }
    // Called by every poll while connected: lines on lost and returning lines since the last call.
    virtual QStringList takeLinkNews() { return {}; }
};

// The console view's side of channel 0. consoleAdd runs on the decoding thread.
class ConsoleSink
{
public:
    virtual ~ConsoleSink() = default;
    virtual bool consoleActive() const = 0;
    virtual void consoleAdd(std::string_view text) = 0;
};

// Receives the alarms' state changes on the GUI thread, once per refresh pass that has any.
class AlarmEventSink
{
public:
    virtual ~AlarmEventSink() = default;
    virtual void alarmEvents(const std::vector<AlarmEvent> &events) = 0;
};

// What the protocol core shows through the main window. Everything here runs on the GUI thread.
class ProtocolCoreHost
{
public:
    virtual ~ProtocolCoreHost() = default;
    // showConnectStatus must show the status at once: it is also called just before the ports
    // are opened, which may block for a moment.
    virtual void showConnectStatus(BgrColor brush, const QString &caption) = 0;
    virtual void setAliveVisible(bool visible) = 0;
    virtual void paintAlive(BgrColor brush) = 0;
    // The status frames of the terminal and console views.
    virtual void updateViewStatus() = 0;
    // Connect ends the compile-state display first.
    virtual void endCompileState() = 0;
    // Every 10 ms while connected: flush the terminal view if it is active.
    virtual void pollStep() = 0;
    // Why connecting failed or the line was lost (an empty text after a good connect): shown
    // without a modal box.
    virtual void showLinkProblem(const QString &) {}
};

// The protocol core: the channel table, the decoder, connecting, sending and the refresh pass.
//
// Threads: Decode, Calculate and deliverText run on whichever thread received the frame, always
// under the decode lock (lockDecoder/unlockDecoder or DecodeGuard); the compile pass takes the
// same lock. Channel values and texts are guarded by it. Everything else (Connect, Disconnect,
// Send, refreshTick, the timers) runs on the GUI thread. While connected a 10 ms poll timer does
// the checks of the connection; no nested event loop is run.
class ProtocolCore : public QObject
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 400;
    static constexpr int PollIntervalMs = 10;
    static constexpr int MaxCommandBytes = 255;

    // Seconds on a monotonic clock; the program uses the steady clock, tests a clock of their own.
    using Clock = double (*)();
    static double steadySeconds();

    explicit ProtocolCore(QObject *parent = nullptr);
    ~ProtocolCore() override;

    // Replaces the clock that stamps frames and that age() reads; GUI thread, before connecting.
    void setClock(Clock clock);
    double clockSeconds() const { return m_clock(); }
    // The time a formula is evaluated at: now, and the last connect (or the construction) from
    // which channels without a frame count their age.
    FormulaTime formulaTime() const { return {m_clock(), m_waitStart}; }

    Channel m_channel[ChannelCount];
    bool m_connected = false;
    QTimer m_refreshTimer;
    bool m_aliveBlink = false;

    void setPorts(PortListInterface *ports) { m_ports = ports; }
    void setHost(ProtocolCoreHost *host) { m_host = host; }
    void setConsole(ConsoleSink *console) { m_console = console; }
    // The alarms evaluated with every number decoded and every refresh pass, and who hears of
    // their changes; both may be null.
    void setAlarms(AlarmSet *alarms, AlarmEventSink *sink)
    {
        m_alarms = alarms;
        m_alarmSink = sink;
    }
    AlarmSet *alarms() const { return m_alarms; }
    PortListInterface *ports() const { return m_ports; }

    void initChannels();
    // Decodes one frame; the caller holds the decode lock. False if the frame is malformed.
    bool decode(std::string_view command, bool &forwarded);
    void lockDecoder(const void *owner);
    void unlockDecoder();
    const void *decodeLockOwner() const { return m_decodeOwner.load(std::memory_order_relaxed); }

    void send(std::string_view command);
    void connectPorts();
    void disconnectPorts();
    void startStreams();
    void stopStreams();
    void refreshTick();
    // Evaluates again every formula that reads a channel's age, since those change with time
    // alone; the refresh pass does it before it shows the values. Takes the decode lock.
    void recalculateTimeDependent();
    // Evaluates every alarm (a delay or the age of a channel changes with time alone) and hands
    // the changes since the last call to the sink. Part of every refresh pass.
    void refreshAlarms();

    void addTrigger(int channel, InstrumentCore *e);
    void addSender(int channel, InstrumentCore *e);
    void clearTriggers();
    void clearSenders();

    // Removes a destroyed instrument from every channel's lists.
    void forgetInstrument(InstrumentCore *e);

    // The postfix stack; used under the decode lock only.
    PostfixStack m_stack;
    // The formula instruments whose formula reads a channel's age; rebuilt by the compile pass
    // under the decode lock.
    PointerList<InstrumentCore> m_timeDependent;

signals:
    // Emitted after the connection was opened or closed.
    void connectedChanged(bool connected);

private:
    void pollTick();
    // Disconnected: grey "Getrennt", or red with the reason of a failed connect or a lost
    // connection, which stays until the next connect or disconnect.
    void showDisconnected(const QString &reason);
    // Yellow status while a port waits for its device or is silent, green again after.
    void showHealth();

    PortListInterface *m_ports = nullptr;
    ProtocolCoreHost *m_host = nullptr;
    ConsoleSink *m_console = nullptr;
    AlarmSet *m_alarms = nullptr;
    AlarmEventSink *m_alarmSink = nullptr;
    // The status text shown while a port waits or is silent; empty while all is well.
    QString m_silenceText;
    bool m_failureShown = false;
    QTimer m_pollTimer;
    Clock m_clock = &ProtocolCore::steadySeconds;
    double m_waitStart = 0.0; // written under the decode lock
    std::mutex m_decodeMutex;
    std::atomic<const void *> m_decodeOwner{nullptr};
};

// Holds the decode lock for a scope.
class DecodeGuard
{
public:
    DecodeGuard(ProtocolCore &t, const void *owner) : m_t(t) { m_t.lockDecoder(owner); }
    ~DecodeGuard() { m_t.unlockDecoder(); }
    DecodeGuard(const DecodeGuard &) = delete;
    DecodeGuard &operator=(const DecodeGuard &) = delete;

private:
    ProtocolCore &m_t;
};
