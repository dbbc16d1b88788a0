/*
 * Turns formula source into a list of owned tokens and a list of the channel numbers it names.
 * Tokenise trims the end of the source and hands the rest to a LexRun, whose loop picks a scanner
 * by the first character of each token. A scanner appends its token and returns the last position
 * it used, or failed, which ends the run. Whatever was appended before a failure stays in the
 * caller's lists. Positions count from 1, so position p is src_[p - 1]. The operator and function
 * tables serve recognition, lookup by code and token text.
 */
#include "expr/ULexer.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/uConvert.h"
#include "core/uKanal.h"
#include "core/uTrace.h"

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// Two-character symbols come before their one-character prefixes: the lexer takes the first
// symbol that matches.
const std::vector<TOperatorEntry> operatorTable = {
    {opEqual, "==", 6, true},        {opAssign, "=", 4, false},    {opBracketOpen, "(", 3, false},
    {opBracketClose, ")", 3, false}, {opComma, ",", 3, false},     {opSemicolon, ";", 3, false},
    {opNotEqual, "/=", 6, true},     {opLessEqual, "<=", 6, true}, {opLess, "<", 6, true},
    {opGreaterEqual, ">=", 6, true}, {opGreater, ">", 6, true},    {opAdd, "+", 8, true},
    {opSub, "-", 8, true},           {opMul, "*", 9, true},        {opDiv, "/", 9, true},
    {opPow, "^", 10, true},
};

// FunctionByCode takes row code - 1, so the row order is tied to the function codes; operatorTable
// is bound to OperatorByCode in the same way.
const std::vector<TFunctionEntry> functionTable = {
    {fnMin, "min", true, 1, 0},
    {fnMax, "max", true, 1, 0},
    {fnPi, "pi", false, 0, 0},
};

// One run of Tokenise: the source without its trailing blanks and where the tokens go.
class LexRun
{
public:
    LexRun(std::string_view source, TTokenList &tokens, TIntList &channels)
        : src_(source), tokens_(tokens), channels_(channels)
    {
    }

    bool run();

private:
    int number(int pos);
    int channel(int pos);
    int text(int pos);
    int operatorOrFunction(int pos);
    int fail(int pos, const char *message, bool fehler = true);

    template <typename T, typename V> void add(V value)
    {
        tokens_.push_back(std::make_unique<T>(value));
    }

    std::string_view src_;
    TTokenList &tokens_;
    TIntList &channels_;
};

// Cannot be mistaken for a scanner's result, because real positions start at 1.
constexpr int failed = -1;

// Traces the source in two pieces, before pos and from pos on, so the split shows where lexing
// stopped. Returns failed so that a scanner can report and leave in one statement.
int LexRun::fail(int pos, const char *message, bool fehler)
{
    if (TraceOn()) {
        if (fehler)
            PTRACE << "Fehler";
        PTRACE << message;
        PTRACE << q(CopyRange(src_, 1, pos - 1));
        PTRACE << q(CopyFrom(src_, pos));
    }
    return failed;
}

bool LexRun::run()
{
    const int len = static_cast<int>(src_.size());
    // Last position consumed; 0 makes the first search start at position 1. Each successful
    // scanner returns at least its own pos, so the loop moves forward.
    int last = 0;
    for (;;) {
        const int pos = SkipBlanks(src_, last + 1);
        if (pos > len)
            return true;
        const char c = src_[static_cast<std::size_t>(pos - 1)];
        if (isDigit(c))
            last = number(pos);
        else if (c == '#')
            last = channel(pos);
        else if (isQuote(c))
            last = text(pos);
        else
            last = operatorOrFunction(pos);
        if (last == failed)
            return false;
    }
}

// Returns the last position of the number, or failed.
int LexRun::number(int pos)
{
    // A result of 0 means the run reaches the end of the source, so end becomes one past the last
    // character. For "12+3" at position 1, e1 is 3, the run is "12" and 2 is returned, which
    // leaves "+" for the next turn. A sign is never part of a number; it becomes an operator
    // token.
    const int e1 = PosNotInSetFrom(src_, "0123456789.", pos);
    const int end = e1 == 0 ? static_cast<int>(src_.size()) + 1 : e1;
    const std::string run = CopyRange(src_, pos, end - 1);
    const std::size_t points = std::count(run.begin(), run.end(), '.');
    if (points == 0) {
        bool ok = false;
        const int32_t value = StrToIntCheck(run, ok);
        // A run without a point that does not convert fails here; it is not retried as a real.
        if (!ok)
            return fail(pos, "Lexer: Number out of range, ");
        add<TIntToken>(value);
        PTRACE << "Integer " << value;
        return end - 1;
    }
    if (points > 1)
        return fail(pos, "Lexer: Number with more than one decimal point, ");
    // The point of a formula is always "."; the locale plays no part here.
    double value = 0.0;
    const auto [ptr, ec] =
        std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    // The whole run must be consumed, not just a leading part of it.
    if (ec != std::errc() || ptr != run.data() + run.size())
        return fail(pos, "Lexer: Number out of range, ");
    add<TRealToken>(value);
    PTRACE << "Float " << value;
    return end - 1;
}

int LexRun::channel(int pos)
{
    const int len = static_cast<int>(src_.size());
    // With positions counted from 1, src_[pos] is the character after the "#". The length test
    // comes first so that a "#" at the very end is not read past.
    if (pos == len || !isDigit(src_[static_cast<std::size_t>(pos)]))
        return fail(pos, "Lexer: Unclassifiable statement, Incomplete Source identifier, ");
    const int e = PosNotInSetFrom(src_, "0123456789", pos + 1);
    const int end = e == 0 ? len + 1 : e;
    bool ok = false;
    const int32_t number = StrToIntCheck(CopyRange(src_, pos + 1, end - 1), ok);
    // Digits beyond 32 bits are a channel number above 999 as well.
    if (!ok)
        return fail(pos, "Lexer: Highest allowed Channel number #999");
    add<TChannelToken>(number);
    PTRACE << "Channel " << number;
    // Tested after the token is added, so a number that is too high leaves its token in the list
    // but does not reach channels_.
    if (number >= ChannelCount)
        return fail(pos, "Lexer: Highest allowed Channel number #999");
    channels_.Add(number);
    return end - 1;
}

int LexRun::text(int pos)
{
    std::string value;
    int from = pos; // the mark that opened the current piece
    for (;;) {
        const int close = PosOfAnyFrom(src_, "\"'", from + 1);
        if (close == 0)
            return fail(pos, "Lexer: Character string started but not ended, ", false);
        // A "/" before a mark makes that mark part of the text: the piece before the slash and the
        // mark itself are kept, the slash is dropped, and the search goes on behind the mark. For
        // 'a/'b' the mark at 4 follows a slash, so value becomes a' and from becomes 4; the mark
        // at 6 then adds b and ends the text as a'b. Either kind of mark can end a text, whichever
        // one opened it.
        if (src_[static_cast<std::size_t>(close - 2)] == '/') {
            value += CopyRange(src_, from + 1, close - 2);
            value += src_[static_cast<std::size_t>(close - 1)];
            from = close;
            continue;
        }
        value += CopyRange(src_, from + 1, close - 1);
        PTRACE << "String " << q(value);
        add<TStringToken>(std::move(value));
        return close;
    }
}

int LexRun::operatorOrFunction(int pos)
{
    for (const TOperatorEntry &op : operatorTable) {
        if (HasAt(src_, op.Symbol, pos)) {
            add<TOperatorToken>(op.Code);
            PTRACE << "Operator " << op.Symbol;
            return pos + static_cast<int>(std::char_traits<char>::length(op.Symbol)) - 1;
        }
    }
    // Names are matched at pos without a look at what follows, so "pi2" gives the function and
    // then the integer 2.
    for (const TFunctionEntry &fn : functionTable) {
        if (HasAt(src_, fn.Name, pos)) {
            add<TFunctionToken>(fn.Code);
            PTRACE << "Function " << fn.Name;
            return pos + static_cast<int>(std::char_traits<char>::length(fn.Name)) - 1;
        }
    }
    return fail(pos, "Lexer: Unclassifiable statement, ");
}

} // namespace

const std::vector<TOperatorEntry> &OperatorTable()
{
    return operatorTable;
}

const std::vector<TFunctionEntry> &FunctionTable()
{
    return functionTable;
}

const TOperatorEntry *OperatorByCode(int32_t code)
{
    // Codes count from 1: code 1 is row 0, while 0, negative codes and codes beyond the last row
    // give nullptr. The pointer refers into the static table, so callers must not free it.
    if (code < 1 || code > static_cast<int32_t>(operatorTable.size()))
        return nullptr;
    return &operatorTable[static_cast<std::size_t>(code - 1)];
}

const TFunctionEntry *FunctionByCode(int32_t code)
{
    if (code < 1 || code > static_cast<int32_t>(functionTable.size()))
        return nullptr;
    return &functionTable[static_cast<std::size_t>(code - 1)];
}

std::string TokenText(const TToken &token)
{
    switch (token.TokenKind) {
    case tkInt:
        return std::to_string(static_cast<const TIntToken &>(token).IntValue);
    case tkReal: {
        char buffer[32];
        // Writes the shortest digits that read back as the same double, which fit in 32
        // characters. 2.0 comes out as "2" and gets ".0" below, while exponents, "inf" and "nan"
        // are caught by the "e" and "n" in the search set.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                          static_cast<const TRealToken &>(token).RealValue);
        std::string text(buffer, result.ptr);
        // Keeps a real apart from an integer of the same value.
        if (text.find_first_of(".en") == std::string::npos)
            text += ".0";
        return text;
    }
    case tkString:
        return '"' + static_cast<const TStringToken &>(token).StrValue + '"';
    case tkOperator: {
        const TOperatorEntry *op =
            OperatorByCode(static_cast<const TOperatorToken &>(token).OpCode);
        return op ? op->Symbol : "?";
    }
    case tkFunction: {
        const TFunctionEntry *fn =
            FunctionByCode(static_cast<const TFunctionToken &>(token).FuncCode);
        return fn ? fn->Name : "?";
    }
    case tkChannel:
        return '#' + std::to_string(static_cast<const TChannelToken &>(token).ChannelNo);
    default:
        return "?";
    }
}

TLexResult TLexer::Tokenise(std::string_view source, TTokenList &tokens, TIntList &channels)
{
    if (TraceOn()) {
        PTRACE << "## Tokenise ";
        PTRACE << q(source);
    }
    TLexResult result;
    // Trailing blanks and control characters (line ends pasted with a formula) are not part of it.
    std::size_t end = source.size();
    // The cast matters where char is signed: bytes of a UTF-8 character above 127 would be
    // negative there and be cut off as if they were blanks.
    while (end > 0 && static_cast<unsigned char>(source[end - 1]) <= 32)
        --end;
    if (end == 0) {
        // A blank source is reported through Empty, without a lexer run and with both lists
        // untouched.
        result.Empty = true;
        return result;
    }
    LexRun run(source.substr(0, end), tokens, channels);
    result.Ok = run.run();
    if (result.Ok)
        PTRACE << "## End Tokenise";
    return result;
}
