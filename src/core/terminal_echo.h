#pragma once

#include <string_view>

// The terminal view as the receive threads see it: raw characters of the echoing port and the
// decoded commands with their forwarded mark. Both are called on receive threads.
class TerminalEcho
{
public:
    virtual ~TerminalEcho() = default;
    virtual void addChar(char c) = 0;
    virtual void addCommand(std::string_view command, bool forwarded) = 0;
};
