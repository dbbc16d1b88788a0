#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The capture file: one line per frame that a port received or sent, readable and greppable.
//
//   # Pultaro-Mitschnitt 2026-12-18T05:23:11.042Z
//   <ms since the line above><TAB><R|S><TAB><port><TAB><frame>
//
// R is a received frame, S a sent one. In port and frame a backslash, a tab, a line end and
// every other byte below 32 or 127 are escaped as \\ \t \n \r and \xHH; other bytes stay as
// they are. Every start of a capture writes a header line, and its times count from there, so
// several captures appended to one file follow each other. Lines starting with "#" are
// comments. A name ending in ".gz" is compressed with zlib in the gzip format.

// A capture line, taken apart. Times are milliseconds since the start of its capture.
struct CaptureRecord
{
    int64_t ms = 0;
    char direction = 'R';
    std::string port;
    std::string frame;
};

inline constexpr std::string_view CaptureHeaderStart = "# Pultaro-Mitschnitt";

// Appends text escaped as the format wants it.
void appendEscaped(std::string &out, std::string_view text);
// Undoes appendEscaped; false for a malformed escape.
bool unescape(std::string_view text, std::string &out);
// Appends one whole line including its line end.
void appendCaptureLine(std::string &out, int64_t ms, char direction, std::string_view port,
                       std::string_view frame);
// The header line with the capture's start as UTC time, including its line end.
std::string captureHeaderLine(int64_t unixMs);

enum class CaptureLineKind { Record, Header, Comment, Blank, Damaged };
// Takes a line (without its line end) apart. A header gives unixMs if it carries a time,
// else -1.
CaptureLineKind parseCaptureLine(std::string_view line, CaptureRecord &record, int64_t &unixMs);

// Whether a file name asks for compression.
bool isCompressedName(std::string_view fileName);

// Reads a capture file line by line, plain or gzip-compressed (told apart by the content, not
// the name). Times come out on one clock across the captures in the file: each capture
// continues where the one before it ended. Reading stops at the first damage (a line that is
// not in the format, a time running backwards, a cut or broken compressed stream, a last line
// without its line end), which damageText() then describes in German with the line number.
//
// Not thread-safe; one reader belongs to one thread.
class CaptureReader
{
public:
    CaptureReader();
    ~CaptureReader();
    CaptureReader(const CaptureReader &) = delete;
    CaptureReader &operator=(const CaptureReader &) = delete;

    // False if the file cannot be opened; errorText() says why.
    bool open(const std::string &path);
    void close();
    bool isOpen() const;

    // The next frame record (headers and comments are taken in passing); false at the end or
    // at damage. record.ms is on the file's clock.
    bool next(CaptureRecord &record);

    // Where the next line starts, to come back to with seek(); only valid between records.
    struct Position
    {
        int64_t offset = 0;    // uncompressed bytes from the file's start
        int64_t line = 0;      // lines read before it
        int64_t clockBase = 0; // the clock at the start of the current capture
        int64_t lastMs = 0;    // the time of the last record read
        int64_t unixStart = -1;
    };
    Position position() const;
    bool seek(const Position &p);

    bool damaged() const { return !m_damage.empty(); }
    const std::string &damageText() const { return m_damage; }
    const std::string &errorText() const { return m_error; }
    // The wall-clock time (UTC, ms since 1970) of the first capture's start; -1 if unknown.
    int64_t firstUnixStart() const { return m_firstUnixStart; }
    int64_t linesRead() const { return m_line; }
    // The wall-clock time (UTC, ms since 1970) at which the record just read with time ms was
    // taken; -1 if its capture does not say.
    int64_t clockOf(int64_t ms) const
    {
        return m_unixStart >= 0 ? m_unixStart + (ms - m_clockBase) : -1;
    }

private:
    // The next line without its line end; false at the end of the data or at damage.
    bool readLine(std::string_view &line);
    bool fill();
    void setDamage(std::string text);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    int64_t m_bufferOffset = 0; // file offset of m_buffer[0]
    bool m_eof = false;
    int64_t m_line = 0;
    int64_t m_clockBase = 0;
    int64_t m_lastMs = 0;
    int64_t m_unixStart = -1;
    int64_t m_firstUnixStart = -1;
    bool m_streamFailed = false; // the compressed stream broke or ended early
    bool m_streamCut = false;
    std::string m_damage;
    std::string m_error;
};
