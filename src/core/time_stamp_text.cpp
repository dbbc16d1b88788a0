/*
 * Formats wall-clock milliseconds as local time text, keeping the part down to the second between
 * calls. The append methods round the stamp down to its second, have prepare() refresh the kept
 * text when that second differs from the last one, then add the text and the milliseconds.
 */
#include "core/time_stamp_text.h"

#include <chrono>
#include <ctime>

namespace {
constexpr int64_t MsPerSecond = 1000;
constexpr std::size_t DateLength = 11; // "yyyy-mm-dd "

// Rounds towards minus infinity, where plain division would round towards zero: -1 ms gives second
// -1, not 0.
int64_t floorSecond(int64_t msecs)
{
    return msecs >= 0 ? msecs / MsPerSecond : -((-msecs + MsPerSecond - 1) / MsPerSecond);
}

// Subtracting the floored second keeps ms within 0 to 999 for times before 1970 too: -1 - (-1000)
// = 999.
void appendMilliseconds(std::string &out, int64_t msecs)
{
    const auto ms = int(msecs - floorSecond(msecs) * MsPerSecond);
    out.push_back('.');
    out.push_back(char('0' + ms / 100));
    out.push_back(char('0' + ms / 10 % 10));
    out.push_back(char('0' + ms % 10));
}
} // namespace

int64_t TimeStampText::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TimeStampText::prepare(int64_t second)
{
    // The INT64_MIN start value makes the first stamp fill the text.
    if (second == m_second)
        return;
    m_second = second;
    const auto t = static_cast<std::time_t>(second);
    std::tm local{};
    localtime_r(&t, &local);
    const auto put = [this](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            m_text[at + std::size_t(i)] = char('0' + value % 10);
    };
    // The remainder keeps the year within its four places.
    put(0, (local.tm_year + 1900) % 10000, 4);
    m_text[4] = '-';
    put(5, local.tm_mon + 1, 2);
    m_text[7] = '-';
    put(8, local.tm_mday, 2);
    m_text[10] = ' ';
    put(11, local.tm_hour, 2);
    m_text[13] = ':';
    put(14, local.tm_min, 2);
    m_text[16] = ':';
    put(17, local.tm_sec, 2);
}

void TimeStampText::appendTimeOfDay(std::string &out, int64_t msecsSinceEpoch)
{
    prepare(floorSecond(msecsSinceEpoch));
    // Skips the 11 date bytes and leaves out the final zero byte: 20 - 1 - 11 = 8 characters,
    // "hh:mm:ss".
    out.append(m_text + DateLength, sizeof m_text - 1 - DateLength);
    appendMilliseconds(out, msecsSinceEpoch);
}

void TimeStampText::appendDateTime(std::string &out, int64_t msecsSinceEpoch)
{
    prepare(floorSecond(msecsSinceEpoch));
    out.append(m_text, sizeof m_text - 1);
    appendMilliseconds(out, msecsSinceEpoch);
}
