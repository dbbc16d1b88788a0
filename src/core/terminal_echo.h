#pragma once

#include <string_view>

// The terminal view as the receive threads see it: raw characters of the echoing port, the
// decoded commands with their forwarded mark, and the texts the port has just sent. All are
// called on receive threads.
class TerminalEcho
{
public:
    virtual ~TerminalEcho() = default;
    virtual void addChar(char c) = 0;
    virtual void addCommand(std::string_view command, bool forwarded) = 0;
    // A text as it went out on the line, once it was written.
    virtual void addSent(std::string_view text) = 0;
};
