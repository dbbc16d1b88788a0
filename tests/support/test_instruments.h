/*
 * Recording doubles for three roles around the protocol core: an instrument, a port list and a
 * host window. The core calls their overrides, and each call is counted or appended to a public
 * member that the test reads afterwards. The port list also plays back what the test has put into
 * its fields, such as the outcome of a connect or a lost line. Frames enter through the helper at
 * the end, which takes the decode lock around the core's decoding.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/instrument_core.h"
#include "core/protocol_core.h"

// A widget-free instrument that records what the protocol core hands it.
class RecordingInstrument : public InstrumentCore
{
public:
    explicit RecordingInstrument(int inputKind, std::string_view source = {}, bool refreshed = true)
    {
        m_inputKind = inputKind;
        m_source = std::string(source);
        m_refreshed = refreshed;
        m_typeName = "Recording";
    }
    void newValue(double x) override
    {
        // The base class runs first, so its own handling still takes place and the recording only
        // adds to it.
        InstrumentCore::newValue(x);
        m_values.push_back(x);
    }
    void showValue() override
    {
        InstrumentCore::showValue();
        // Read after the base call, so the list holds what value() gives once the base class has
        // shown it.
        m_shown.push_back(value());
    }
    void streamStart() override { ++m_streamStarts; }
    void streamStop() override { ++m_streamStops; }
    void resetValue() override { ++m_resets; }

    std::vector<double> m_values;
    std::vector<double> m_shown;
    int m_streamStarts = 0;
    int m_streamStops = 0;
    int m_resets = 0;
};

// A port list that records what the protocol core does with it.
class TestPorts : public PortListInterface
{
public:
    bool connectAll() override
    {
        ++m_connects;
        m_open = m_succeed;
        return m_succeed;
    }
    void disconnectAll() override
    {
        ++m_disconnects;
        m_open = false;
    }
    void startAll() override { ++m_starts; }
    bool anyConnectionLost() override { return m_lost; }
    void sendAll(std::string_view text) override { m_sent.emplace_back(text); }
    // Empty only while open: m_open starts false, so the text is there before the first connect as
    // well as after a failed one.
    QString failureText() const override { return m_open ? QString() : m_failure; }
    QString refreshHealth() override { return m_silence; }
    // Hands the news over once: the exchange leaves an empty list for the next call.
    QStringList takeLinkNews() override { return std::exchange(m_news, {}); }

    QString m_failure = "COM7: Gerät nicht gefunden";
    QString m_silence;
    QStringList m_news;
    bool m_succeed = true;
    bool m_open = false;
    bool m_lost = false;
    int m_connects = 0;
    int m_disconnects = 0;
    int m_starts = 0;
    std::vector<std::string> m_sent;
};

// A main window that records what the protocol core shows through it.
class RecordingHost : public ProtocolCoreHost
{
public:
    void showConnectStatus(BgrColor brush, const QString &caption) override
    {
        m_statuses.emplace_back(brush, caption);
    }
    void setAliveVisible(bool v) override { m_aliveVisible = v; }
    void paintAlive(BgrColor c) override { m_alive.push_back(c); }
    void updateViewStatus() override { ++m_viewUpdates; }
    void endCompileState() override { ++m_endCompileState; }
    void pollStep() override { ++m_polls; }
    void showLinkProblem(const QString &reason) override { m_problems.push_back(reason); }

    std::vector<std::pair<BgrColor, QString>> m_statuses;
    std::vector<QString> m_problems;
    bool m_aliveVisible = false;
    std::vector<BgrColor> m_alive;
    int m_viewUpdates = 0;
    int m_endCompileState = 0;
    int m_polls = 0;
};

// Decodes one frame under the decode lock, as a receive thread does.
inline bool decodeFrame(ProtocolCore &t, std::string_view frame)
{
    // Starts false, so a decode that leaves it alone reports a frame that was not forwarded.
    bool forwarded = false;
    DecodeGuard guard(t, &t);
    t.decode(frame, forwarded);
    return forwarded;
}
