#pragma once

#include <string_view>

// The terminal view as the receive threads see it: raw characters of the echoing port and the
// decoded commands with their forwarded mark. Both are called on receive threads.
class TTermEcho
{
public:
    virtual ~TTermEcho() = default;
    virtual void AddChar(char c) = 0;
    virtual void AddCommand(std::string_view command, bool forwarded) = 0;
};
