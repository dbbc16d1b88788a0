#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/uElementCore.h"
#include "core/uKanal.h"
#include "expr/UInterpreter.h"

// The ports as the protocol core sees them: all opened, started, watched, fed and closed together.
class TPortListIface
{
public:
    virtual ~TPortListIface() = default;
    virtual bool ConnectAll() = 0;
    virtual void DisconnectAll() = 0;
    virtual void StartAll() = 0;
    virtual bool AnyConnectionLost() = 0;
    virtual void SendAll(std::string_view text) = 0;
};

// The console view's side of channel 0. ConsoleAdd runs on the decoding thread.
class TConsoleSink
{
public:
    virtual ~TConsoleSink() = default;
    virtual bool ConsoleActive() const = 0;
    virtual void ConsoleAdd(std::string_view text) = 0;
};

// What the protocol core shows through the main window. Everything here runs on the GUI thread.
class TTerminalHost
{
public:
    virtual ~TTerminalHost() = default;
    // ShowConnectStatus must show the status at once: it is also called just before the ports
    // are opened, which may block for a moment.
    virtual void ShowConnectStatus(TColor brush, const QString &caption) = 0;
    virtual void SetAliveVisible(bool visible) = 0;
    virtual void PaintAlive(TColor brush) = 0;
    // The status frames of the terminal and console views.
    virtual void UpdateViewStatus() = 0;
    // Connect ends the compile-state display first.
    virtual void EndCompileState() = 0;
    // Every 10 ms while connected: flush the terminal view if it is active.
    virtual void PollStep() = 0;
};

// The protocol core: the channel table, the decoder, connecting, sending and the refresh pass.
//
// Threads: Decode, Calculate and DeliverText run on whichever thread received the frame, always
// under the decode lock (LockDecoder/UnlockDecoder or TDecodeGuard); the compile pass takes the
// same lock. Channel values and texts are guarded by it. Everything else (Connect, Disconnect,
// Send, RefreshTick, the timers) runs on the GUI thread. While connected a 10 ms poll timer does
// the checks of the connection; no nested event loop is run.
class TTerminal : public QObject
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 400;
    static constexpr int PollIntervalMs = 10;
    static constexpr int MaxCommandBytes = 255;

    explicit TTerminal(QObject *parent = nullptr);
    ~TTerminal() override;

    TKanal Channel[ChannelCount];
    bool Connected = false;
    QTimer RefreshTimer;
    bool AliveBlink = false;

    void SetPorts(TPortListIface *ports) { ports_ = ports; }
    void SetHost(TTerminalHost *host) { host_ = host; }
    void SetConsole(TConsoleSink *console) { console_ = console; }
    TPortListIface *Ports() const { return ports_; }

    void InitChannels();
    // Decodes one frame; the caller holds the decode lock.
    void Decode(std::string_view command, bool &forwarded);
    void LockDecoder(const void *owner);
    void UnlockDecoder();
    const void *DecodeLockOwner() const { return decodeOwner_.load(std::memory_order_relaxed); }

    void Send(std::string_view command);
    void Connect();
    void Disconnect();
    void StartStreams();
    void StopStreams();
    void RefreshTick();

    void AddTrigger(int channel, TElementCore *e);
    void AddSender(int channel, TElementCore *e);
    void ClearTriggers();
    void ClearSenders();

    // Removes a destroyed instrument from every channel's lists.
    void ForgetElement(TElementCore *e);

    // The postfix stack; used under the decode lock only.
    TUPNStack Stack;

signals:
    // Emitted after the connection was opened or closed.
    void connectedChanged(bool connected);

private:
    void PollTick();

    TPortListIface *ports_ = nullptr;
    TTerminalHost *host_ = nullptr;
    TConsoleSink *console_ = nullptr;
    QTimer pollTimer_;
    std::mutex decodeMutex_;
    std::atomic<const void *> decodeOwner_{nullptr};
};

// Holds the decode lock for a scope.
class TDecodeGuard
{
public:
    TDecodeGuard(TTerminal &t, const void *owner) : t_(t) { t_.LockDecoder(owner); }
    ~TDecodeGuard() { t_.UnlockDecoder(); }
    TDecodeGuard(const TDecodeGuard &) = delete;
    TDecodeGuard &operator=(const TDecodeGuard &) = delete;

private:
    TTerminal &t_;
};
