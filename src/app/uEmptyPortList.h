#pragma once

#include "core/uTerminal.h"

// The program's port list for now: it holds no ports. Connecting opens nothing and so always
// succeeds, sending reaches no port, and no port can echo to the terminal. The real port list
// with serial and UDP ports replaces it.
class TEmptyPortList : public TPortListIface
{
public:
    bool ConnectAll() override { return true; }
    void DisconnectAll() override {}
    void StartAll() override {}
    bool AnyConnectionLost() override { return false; }
    void SendAll(std::string_view) override {}
    // index 1: the first port feeds the terminal view; 0: no port does.
    void SetTerminalPort(int) {}
};
