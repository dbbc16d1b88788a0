#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/periodic_ticker.h"

class ProtocolCore;

// Sends one frame again and again at a fixed period while its instrument holds it: a push button
// while it is held down, a text sender or a set-point after the user sent a value. The frame
// itself is sent first by the instrument (with its blink); the repeater sends the copies.
//
// Repeats run only while the protocol core is connected and the edit mode is off. A disconnect,
// the edit mode or a period of 0 ends the hold for good: nothing starts again by itself, the
// user sends again. A new hold replaces the frame and starts the period afresh, so a manual send
// is never followed at once by a repeat.
//
// The repeats keep to the grid of the hold's time plus whole periods (PeriodicTicker), so late
// ticks never add up to a drift and a stall skips repeats instead of sending a burst. The default
// send function is ProtocolCore::send, which only hands the bytes to the ports' threads and never
// waits for a line.
//
// GUI thread only.
class SendRepeater : public QObject
{
    Q_OBJECT
public:
    using SendFunction = std::function<void(std::string_view frame)>;
    static constexpr int32_t MaxPeriodMs = 3600 * 1000;

    explicit SendRepeater(QObject *parent = nullptr);
    ~SendRepeater() override;

    // 0 (the default) switches repeating off; below 0 counts as 0, above MaxPeriodMs as that.
    // A changed period applies from the next hold on; 0 also ends a running hold.
    int32_t getPeriodMs() const { return m_periodMs; }
    void setPeriodMs(int32_t ms);

    // The frame was just sent: from now on send it every period. Ignored while the period is 0,
    // the core is not connected or the edit mode is on.
    void hold(std::string frame);
    // Ends the repeats (the button was released).
    void release();
    bool isHeld() const { return m_ticker.isActive(); }
    const std::string &frame() const { return m_frame; }
    // The copies sent since the last hold.
    uint64_t repeatCount() const { return m_repeats; }

    // Replaces ProtocolCore::send of the application's core, for tests and benchmarks.
    void setSendFunction(SendFunction send) { m_send = std::move(send); }
    // The core whose state gates the repeats; appProtocolCore() unless set.
    void setProtocolCore(ProtocolCore *core);

    // The edit mode switches every repeater: on releases them all and refuses new holds.
    static void setEditMode(bool on);
    static bool editMode();

private:
    void onTimeout();
    bool mayRepeat() const;

    PeriodicTicker m_ticker{[this] { onTimeout(); }};
    QPointer<ProtocolCore> m_core;
    QMetaObject::Connection m_coreConnection;
    SendFunction m_send;
    std::string m_frame;
    int32_t m_periodMs = 0;
    uint64_t m_repeats = 0;
};
