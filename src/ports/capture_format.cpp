/*
 * Turns frames into escaped, tab-separated text lines and reads such lines back from plain or gzip
 * files. CaptureReader passes data through three layers: fill() loads bytes into m_buffer,
 * readLine() cuts lines out of it, and next() has parseCaptureLine() take them apart and puts
 * their times on one running clock. A non-empty m_damage blocks further reading until seek(),
 * close() or open() clears it. position() and seek() carry the clock along with the offset,
 * because a record's time depends on the headers before it.
 */
#include "ports/capture_format.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
// Longer lines are damage: no frame comes near it, and a file that is not a capture must not
// fill memory.
constexpr std::size_t MaxLineBytes = 64 * 1024;
constexpr std::size_t ReadChunk = 1 << 20;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Writes unixMs only on success, so the -1 set by parseCaptureLine() survives a malformed time.
bool parseUnixMs(std::string_view text, int64_t &unixMs)
{
    // 2026-12-18T05:23:11.042Z
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // sscanf needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char z = 0;
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &ms,
                    &z) != 8 ||
        z != 'Z')
        return false;
    using namespace std::chrono;
    const year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // Refuses dates that do not exist, such as 30 February.
    if (!date.ok())
        return false;
    const auto t = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    unixMs = duration_cast<milliseconds>(t.time_since_epoch()).count();
    return true;
}

} // namespace

void appendEscaped(std::string &out, std::string_view text)
{
    for (const char c : text) {
        // char may be signed; without the cast, bytes from 128 up would compare as below 32 and
        // give a negative index into HexDigits.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 32 || u == 127) {
            out += "\\x";
            out += HexDigits[u >> 4];
            out += HexDigits[u & 15];
        } else {
            out += c;
        }
    }
}

// On failure out holds what was decoded before the bad escape, so a caller must not use it.
bool unescape(std::string_view text, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // Both hex digits must exist. In a text of only \x1B, i is 1 at the x and 3 is still
            // inside the size of 4; \x1 has size 3 and fails.
            if (i + 2 >= text.size())
                return false;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

void appendCaptureLine(std::string &out, int64_t ms, char direction, std::string_view port,
                       std::string_view frame)
{
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error code needs no check.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, ms);
    out.append(digits, r.ptr);
    out += '\t';
    out += direction;
    out += '\t';
    appendEscaped(out, port);
    out += '\t';
    appendEscaped(out, frame);
    out += '\n';
}

std::string captureHeaderLine(int64_t unixMs)
{
    const std::time_t seconds = std::time_t(unixMs / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    // The text begins with a blank because CaptureHeaderStart ends without one, and
    // parseCaptureLine() looks for that blank before the time.
    std::snprintf(text, sizeof text, " %04d-%02d-%02dT%02d:%02d:%02d.%03dZ\n", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(unixMs % 1000));
    return std::string(CaptureHeaderStart) + text;
}

CaptureLineKind parseCaptureLine(std::string_view line, CaptureRecord &record, int64_t &unixMs)
{
    if (line.empty())
        return CaptureLineKind::Blank;
    if (line.front() == '#') {
        if (!line.starts_with(CaptureHeaderStart))
            return CaptureLineKind::Comment;
        unixMs = -1;
        std::string_view rest = line.substr(CaptureHeaderStart.size());
        if (!rest.empty() && rest.front() == ' ')
            parseUnixMs(rest.substr(1), unixMs);
        return CaptureLineKind::Header;
    }
    const std::size_t t1 = line.find('\t');
    // At most 15 characters of time stay below 10^15, far inside int64_t, which leaves room for
    // adding the clock base later.
    if (t1 == std::string_view::npos || t1 == 0 || t1 > 15)
        return CaptureLineKind::Damaged;
    int64_t ms = 0;
    const auto r = std::from_chars(line.data(), line.data() + t1, ms);
    // The number must reach exactly to the tab, so "12x" is damage; from_chars accepts a minus
    // sign, hence the test for negative times.
    if (r.ec != std::errc() || r.ptr != line.data() + t1 || ms < 0)
        return CaptureLineKind::Damaged;
    if (line.size() < t1 + 3 || (line[t1 + 1] != 'R' && line[t1 + 1] != 'S') ||
        line[t1 + 2] != '\t')
        return CaptureLineKind::Damaged;
    const std::size_t portStart = t1 + 3;
    const std::size_t t3 = line.find('\t', portStart);
    if (t3 == std::string_view::npos)
        return CaptureLineKind::Damaged;
    const std::string_view frame = line.substr(t3 + 1);
    // appendEscaped() never leaves a raw tab in a frame, so a further tab means the line is not in
    // the format.
    if (frame.find('\t') != std::string_view::npos)
        return CaptureLineKind::Damaged;
    // The record's strings are reused and overwritten before the whole line is known to be good;
    // after Damaged the record may be half changed.
    if (!unescape(line.substr(portStart, t3 - portStart), record.port))
        return CaptureLineKind::Damaged;
    // Frames are mostly free of escapes: copy them straight.
    if (frame.find('\\') == std::string_view::npos)
        record.frame.assign(frame);
    else if (!unescape(frame, record.frame))
        return CaptureLineKind::Damaged;
    record.ms = ms;
    record.direction = line[t1 + 1];
    return CaptureLineKind::Record;
}

bool isCompressedName(std::string_view fileName)
{
    if (fileName.size() < 3)
        return false;
    const std::string_view end = fileName.substr(fileName.size() - 3);
    // Either case counts: "a.GZ" is compressed, "a.gzip" is not.
    return (end[0] == '.') && (end[1] == 'g' || end[1] == 'G') && (end[2] == 'z' || end[2] == 'Z');
}

// ---------------------------------------------------------------------------------------------

struct CaptureReader::Impl
{
    gzFile file = nullptr;
};

CaptureReader::CaptureReader() : m_impl(std::make_unique<Impl>()) {}

CaptureReader::~CaptureReader()
{
    close();
}

bool CaptureReader::open(const std::string &path)
{
    // Also resets the clock, counters and messages of a file read before.
    close();
    m_impl->file = gzopen(path.c_str(), "rb");
    if (!m_impl->file) {
        m_error = "Datei nicht lesbar: " + path;
        return false;
    }
    gzbuffer(m_impl->file, 256 * 1024);
    // readLine() calls fill() only with less than MaxLineBytes unfinished, so once that rest is
    // moved to the front a full ReadChunk always fits behind it.
    m_buffer.resize(ReadChunk + MaxLineBytes);
    return true;
}

void CaptureReader::close()
{
    if (m_impl->file)
        gzclose(m_impl->file);
    m_impl->file = nullptr;
    m_begin = m_end = 0;
    m_bufferOffset = 0;
    m_eof = false;
    m_line = 0;
    m_clockBase = 0;
    m_lastMs = 0;
    m_unixStart = -1;
    m_firstUnixStart = -1;
    m_streamFailed = false;
    m_streamCut = false;
    m_damage.clear();
    m_error.clear();
}

bool CaptureReader::isOpen() const
{
    return m_impl->file != nullptr;
}

void CaptureReader::setDamage(std::string text)
{
    // The first damage wins; later messages would only be consequences of it.
    if (m_damage.empty())
        m_damage = std::move(text);
}

// Appends more bytes behind the unfinished line, and returns false when none came. It moves the
// buffer's content, so a view handed out by readLine() is valid only until the next readLine().
bool CaptureReader::fill()
{
    if (m_eof)
        return false;
    // Keep the unfinished line at the front.
    if (m_begin > 0) {
        std::copy(m_buffer.begin() + std::ptrdiff_t(m_begin),
                  m_buffer.begin() + std::ptrdiff_t(m_end), m_buffer.begin());
        // Grows by what m_begin loses, so their sum, which position() reports, stays the same: 0 +
        // 1000 becomes 1000 + 0.
        m_bufferOffset += int64_t(m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t room = m_buffer.size() - m_end;
    if (room == 0)
        return false;
    const int n =
        gzread(m_impl->file, m_buffer.data() + m_end, unsigned(std::min(room, ReadChunk)));
    if (n > 0) {
        m_end += std::size_t(n);
        return true;
    }
    // No bytes can mean a proper end or a stream that stopped early; only gzerror tells them
    // apart, with Z_BUF_ERROR for input that ended too soon.
    m_eof = true;
    int error = Z_OK;
    gzerror(m_impl->file, &error);
    if (n < 0 || (error != Z_OK && error != Z_STREAM_END)) {
        m_streamFailed = true;
        m_streamCut = error == Z_BUF_ERROR;
    }
    return false;
}

bool CaptureReader::readLine(std::string_view &line)
{
    if (!m_impl->file || !m_damage.empty())
        return false;
    for (;;) {
        // Fetched anew in each round, because fill() may have moved the line to the front.
        const char *start = m_buffer.data() + m_begin;
        const void *nl = std::memchr(start, '\n', m_end - m_begin);
        if (nl) {
            const auto *end = static_cast<const char *>(nl);
            std::size_t length = std::size_t(end - start);
            m_begin += length + 1;
            ++m_line;
            // Drops the carriage return of a CRLF line end. A carriage return inside a frame is
            // escaped and not affected.
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = std::string_view(start, length);
            return true;
        }
        if (m_end - m_begin >= MaxLineBytes) {
            setDamage("Mitschnitt beschädigt in Zeile " + std::to_string(m_line + 1) +
                      " (Zeile zu lang)");
            return false;
        }
        if (fill())
            continue;
        // The stream error is tested first, since a broken stream often leaves an unfinished line
        // too and is the real cause. Data without either simply ended.
        if (m_streamFailed)
            setDamage(m_streamCut ? "Mitschnitt bricht nach Zeile " + std::to_string(m_line) +
                                        " ab (komprimierte Daten unvollständig)"
                                  : "Mitschnitt beschädigt nach Zeile " + std::to_string(m_line) +
                                        " (komprimierte Daten fehlerhaft)");
        else if (m_end > m_begin)
            setDamage("Mitschnitt endet mitten in Zeile " + std::to_string(m_line + 1));
        return false;
    }
}

bool CaptureReader::next(CaptureRecord &record)
{
    std::string_view line;
    while (readLine(line)) {
        int64_t unixMs = -1;
        switch (parseCaptureLine(line, record, unixMs)) {
        case CaptureLineKind::Record:
            // Compared on the joined clock. Right after a header the base equals m_lastMs, so a
            // new capture may start again at 0.
            if (m_clockBase + record.ms < m_lastMs) {
                // A refused line does not count as read; the message adds 1 to name it.
                --m_line;
                setDamage("Mitschnitt beschädigt in Zeile " + std::to_string(m_line + 1) +
                          " (Zeit läuft rückwärts)");
                return false;
            }
            // If the first capture ended at 5000, a line with 20 after the next header comes out
            // as 5020.
            record.ms += m_clockBase;
            m_lastMs = record.ms;
            return true;
        case CaptureLineKind::Header:
            // A new capture continues the clock where the one before it ended.
            m_clockBase = m_lastMs;
            m_unixStart = unixMs;
            // Set by the first header that carries a time and then kept, also across seek().
            if (m_firstUnixStart < 0)
                m_firstUnixStart = unixMs;
            break;
        case CaptureLineKind::Comment:
        case CaptureLineKind::Blank:
            break;
        case CaptureLineKind::Damaged:
            // The text is built before the count goes back, so here m_line already names the bad
            // line.
            setDamage("Mitschnitt beschädigt in Zeile " + std::to_string(m_line));
            --m_line;
            return false;
        }
    }
    return false;
}

CaptureReader::Position CaptureReader::position() const
{
    return Position{m_bufferOffset + int64_t(m_begin), m_line, m_clockBase, m_lastMs, m_unixStart};
}

bool CaptureReader::seek(const Position &p)
{
    if (!m_impl->file)
        return false;
    // Clears the end and error state zlib remembers, which could otherwise make the seek or later
    // reads fail.
    gzclearerr(m_impl->file);
    // The offset counts uncompressed bytes; going back in a gzip file makes zlib decompress again
    // from the start, which can be slow. On failure the buffer and the clock stay as they were.
    if (gzseek(m_impl->file, z_off_t(p.offset), SEEK_SET) < 0)
        return false;
    // Empties the buffer, so the next readLine() loads from p.offset.
    m_begin = m_end = 0;
    m_bufferOffset = p.offset;
    m_eof = false;
    m_streamFailed = false;
    m_streamCut = false;
    m_damage.clear();
    m_line = p.line;
    m_clockBase = p.clockBase;
    m_lastMs = p.lastMs;
    m_unixStart = p.unixStart;
    return true;
}
