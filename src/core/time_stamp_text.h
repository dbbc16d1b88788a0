#pragma once

#include <cstdint>
#include <string>

// Wall-clock time stamps of received lines, in local time: "hh:mm:ss.mmm" for the views and
// "yyyy-mm-dd hh:mm:ss.mmm" for files. The part that changes once a second is kept, so that a
// flood of lines costs no time-zone lookup per line.
//
// Threads: not shared; each user keeps its own, under its own lock where it has one.
class TimeStampText
{
public:
    void appendTimeOfDay(std::string &out, int64_t msecsSinceEpoch);
    void appendDateTime(std::string &out, int64_t msecsSinceEpoch);

    // Milliseconds since 1970 by the system clock, as the stamps take them.
    static int64_t now();

private:
    void prepare(int64_t second);

    int64_t m_second = INT64_MIN;
    // "yyyy-mm-dd hh:mm:ss" of m_second.
    char m_text[20] = {};
};
