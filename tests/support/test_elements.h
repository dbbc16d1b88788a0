#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/uElementCore.h"
#include "core/uTerminal.h"

// A widget-free instrument that records what the protocol core hands it.
class TRecordingElement : public TElementCore
{
public:
    explicit TRecordingElement(int inputKind, std::string_view source = {}, bool refreshed = true)
    {
        InputKind = inputKind;
        Source = std::string(source);
        Refreshed = refreshed;
        TypeName = "Recording";
    }
    void NewValue(double x) override
    {
        TElementCore::NewValue(x);
        values.push_back(x);
    }
    void ShowValue() override
    {
        TElementCore::ShowValue();
        shown.push_back(Value());
    }
    void StreamStart() override { ++streamStarts; }
    void StreamStop() override { ++streamStops; }
    void ResetValue() override { ++resets; }

    std::vector<double> values;
    std::vector<double> shown;
    int streamStarts = 0;
    int streamStops = 0;
    int resets = 0;
};

// A port list that records what the protocol core does with it.
class TTestPorts : public TPortListIface
{
public:
    bool ConnectAll() override
    {
        ++connects;
        open = succeed;
        return succeed;
    }
    void DisconnectAll() override
    {
        ++disconnects;
        open = false;
    }
    void StartAll() override { ++starts; }
    bool AnyConnectionLost() override { return lost; }
    void SendAll(std::string_view text) override { sent.emplace_back(text); }

    bool succeed = true;
    bool open = false;
    bool lost = false;
    int connects = 0;
    int disconnects = 0;
    int starts = 0;
    std::vector<std::string> sent;
};

// Decodes one frame under the decode lock, as a receive thread does.
inline bool DecodeFrame(TTerminal &t, std::string_view frame)
{
    bool forwarded = false;
    TDecodeGuard guard(t, &t);
    t.Decode(frame, forwarded);
    return forwarded;
}
