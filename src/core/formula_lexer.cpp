/*
 * Cuts formula text into tokens and keeps the operator and function tables, which the parser also
 * looks up by code. tokenise() trims the end of the text and hands it to a LexRun, whose loop
 * picks a reader by the first character after any blanks. Each reader takes the 1-based position
 * where its token starts, appends the token and returns the last position it used, or failed,
 * which ends the run. Tokens cut before an error stay in the caller's list.
 */
#include "core/formula_lexer.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/channel.h"
#include "core/conversions.h"
#include "core/trace.h"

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
const std::vector<OperatorEntry> Operators = {
    {OperatorEqual, "==", 6, true},       {OperatorAssign, "=", 4, false},
    {OperatorBracketOpen, "(", 3, false}, {OperatorBracketClose, ")", 3, false},
    {OperatorComma, ",", 3, false},       {OperatorSemicolon, ";", 3, false},
    {OperatorNotEqual, "/=", 6, true},    {OperatorLessEqual, "<=", 6, true},
    {OperatorLess, "<", 6, true},         {OperatorGreaterEqual, ">=", 6, true},
    {OperatorGreater, ">", 6, true},      {OperatorAdd, "+", 8, true},
    {OperatorSub, "-", 8, true},          {OperatorMul, "*", 9, true},
    {OperatorDiv, "/", 9, true},          {OperatorPow, "^", 10, true},
};

// Row order must follow FunctionCode, because functionByCode() indexes by code - 1. The numbers
// are minArgs and maxArgs: min and max take one argument or more, while the others need exactly
// minArgs, so pi is written pi() and abs takes one value.
const std::vector<FunctionEntry> Functions = {
    {FunctionMin, "min", true, 1, 0},  {FunctionMax, "max", true, 1, 0},
    {FunctionPi, "pi", false, 0, 0},   {FunctionAbs, "abs", false, 1, 0},
    {FunctionAge, "age", false, 1, 0},
};

// One run of Tokenise: the source without its trailing blanks and where the tokens go.
class LexRun
{
public:
    LexRun(std::string_view source, TokenList &tokens, IntList &channels)
        : m_src(source), m_tokens(tokens), m_channels(channels)
    {
    }

    bool run();
    const char *error() const { return m_error; }

private:
    int number(int pos);
    int channel(int pos);
    int text(int pos);
    int operatorOrFunction(int pos);
    int fail(int pos, const char *message, bool fehler = true);

    template <typename T, typename V> void add(V value)
    {
        m_tokens.push_back(std::make_unique<T>(value));
    }

    std::string_view m_src;
    TokenList &m_tokens;
    IntList &m_channels;
    const char *m_error = nullptr;
};

constexpr int failed = -1;

// The message is stored even with tracing off, because it becomes LexResult::error; it has to
// outlive the run, as a literal does. The trace shows the text cut at pos: for 12 $ 3, with the $
// at position 4, first "12 " and then "$ 3".
int LexRun::fail(int pos, const char *message, bool fehler)
{
    m_error = message;
    if (traceOn()) {
        if (fehler)
            PTRACE << "Fehler";
        PTRACE << message;
        PTRACE << q(copyRange(m_src, 1, pos - 1));
        PTRACE << q(copyFrom(m_src, pos));
    }
    return failed;
}

bool LexRun::run()
{
    const int len = static_cast<int>(m_src.size());
    int last = 0;
    for (;;) {
        // last is the final position of the previous token, 0 before the first. A reader that
        // succeeds returns at least pos, so every round moves on by one character or more.
        const int pos = skipBlanks(m_src, last + 1);
        if (pos > len)
            return true;
        const char c = m_src[static_cast<std::size_t>(pos - 1)];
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
    // The run starts with a digit, so .5 is not read as a number and a sign is a separate operator
    // token. A result of 0 means the run reaches the end of the text; either way end is one past
    // its last character.
    const int e1 = positionNotInSetFrom(m_src, "0123456789.", pos);
    const int end = e1 == 0 ? static_cast<int>(m_src.size()) + 1 : e1;
    const std::string run = copyRange(m_src, pos, end - 1);
    const std::size_t points = std::count(run.begin(), run.end(), '.');
    if (points == 0) {
        bool ok = false;
        // Without a point the value must fit 32 bits and is not turned into a real: 3000000000
        // fails, 3000000000.0 is accepted.
        const int32_t value = stringToIntCheck(run, ok);
        if (!ok)
            return fail(pos, "Lexer: Number out of range, ");
        add<IntegerToken>(value);
        PTRACE << "Integer " << value;
        return end - 1;
    }
    if (points > 1)
        return fail(pos, "Lexer: Number with more than one decimal point, ");
    // The point of a formula is always "."; the locale plays no part here.
    double value = 0.0;
    const auto [ptr, ec] =
        std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != run.data() + run.size())
        return fail(pos, "Lexer: Number out of range, ");
    add<RealToken>(value);
    PTRACE << "Float " << value;
    return end - 1;
}

int LexRun::channel(int pos)
{
    const int len = static_cast<int>(m_src.size());
    // pos is 1-based, so m_src[pos] is the character after the #. Testing pos == len first keeps
    // that index inside the text.
    if (pos == len || !isDigit(m_src[static_cast<std::size_t>(pos)]))
        return fail(pos, "Lexer: Unclassifiable statement, Incomplete Source identifier, ");
    const int e = positionNotInSetFrom(m_src, "0123456789", pos + 1);
    const int end = e == 0 ? len + 1 : e;
    bool ok = false;
    const int32_t number = stringToIntCheck(copyRange(m_src, pos + 1, end - 1), ok);
    // Digits beyond 32 bits are a channel number above 999 as well.
    if (!ok)
        return fail(pos, "Lexer: Highest allowed Channel number #999");
    add<ChannelToken>(number);
    PTRACE << "Channel " << number;
    if (number >= ChannelCount)
        return fail(pos, "Lexer: Highest allowed Channel number #999");
    m_channels.add(number);
    return end - 1;
}

// Either mark ends the string, whichever opened it, unless a / stands right before it; then the
// mark belongs to the text and the / is dropped. For "a/"b" the first mark found is at 4 with the
// / at 3, so a and the mark are kept; the next, at 6, ends the string with the value a"b.
int LexRun::text(int pos)
{
    std::string value;
    int from = pos; // the mark that opened the current piece
    for (;;) {
        const int close = positionOfAnyFrom(m_src, "\"'", from + 1);
        if (close == 0)
            return fail(pos, "Lexer: Character string started but not ended, ", false);
        if (m_src[static_cast<std::size_t>(close - 2)] == '/') {
            value += copyRange(m_src, from + 1, close - 2);
            value += m_src[static_cast<std::size_t>(close - 1)];
            from = close;
            continue;
        }
        value += copyRange(m_src, from + 1, close - 1);
        PTRACE << "String " << q(value);
        add<StringToken>(std::move(value));
        return close;
    }
}

// The first match wins, so <= is one token and not < followed by =. Names match without a check of
// what follows: minx gives min, and the x is rejected on the next round.
int LexRun::operatorOrFunction(int pos)
{
    for (const OperatorEntry &op : Operators) {
        if (hasAt(m_src, op.symbol, pos)) {
            add<OperatorToken>(op.code);
            PTRACE << "Operator " << op.symbol;
            return pos + static_cast<int>(std::char_traits<char>::length(op.symbol)) - 1;
        }
    }
    for (const FunctionEntry &fn : Functions) {
        if (hasAt(m_src, fn.name, pos)) {
            add<FunctionToken>(fn.code);
            PTRACE << "Function " << fn.name;
            return pos + static_cast<int>(std::char_traits<char>::length(fn.name)) - 1;
        }
    }
    return fail(pos, "Lexer: Unclassifiable statement, ");
}

} // namespace

const std::vector<OperatorEntry> &operatorTable()
{
    return Operators;
}

const std::vector<FunctionEntry> &functionTable()
{
    return Functions;
}

const OperatorEntry *operatorByCode(int32_t code)
{
    // Code 1 is row 0. Codes outside the table, 0 and negative ones included, give null, which
    // callers have to check.
    if (code < 1 || code > static_cast<int32_t>(Operators.size()))
        return nullptr;
    return &Operators[static_cast<std::size_t>(code - 1)];
}

const FunctionEntry *functionByCode(int32_t code)
{
    if (code < 1 || code > static_cast<int32_t>(Functions.size()))
        return nullptr;
    return &Functions[static_cast<std::size_t>(code - 1)];
}

std::string tokenText(const Token &token)
{
    switch (token.m_tokenKind) {
    case TokenInt:
        return std::to_string(static_cast<const IntegerToken &>(token).m_intValue);
    case TokenReal: {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                          static_cast<const RealToken &>(token).m_realValue);
        std::string text(buffer, result.ptr);
        // Keeps a real apart from an integer of the same value.
        if (text.find_first_of(".en") == std::string::npos)
            text += ".0";
        return text;
    }
    case TokenString:
        return '"' + static_cast<const StringToken &>(token).m_stringValue + '"';
    case TokenOperator: {
        const OperatorEntry *op =
            operatorByCode(static_cast<const OperatorToken &>(token).m_opCode);
        return op ? op->symbol : "?";
    }
    case TokenFunction: {
        const FunctionEntry *fn =
            functionByCode(static_cast<const FunctionToken &>(token).m_funcCode);
        return fn ? fn->name : "?";
    }
    case TokenChannel:
        return '#' + std::to_string(static_cast<const ChannelToken &>(token).m_channelNo);
    default:
        return "?";
    }
}

LexResult FormulaLexer::tokenise(std::string_view source, TokenList &tokens, IntList &channels)
{
    if (traceOn()) {
        PTRACE << "## Tokenise ";
        PTRACE << q(source);
    }
    // A blank formula returns with empty set, ok false and no error, so callers must look at empty
    // before they treat the result as a failure.
    LexResult result;
    // Trailing blanks and control characters (line ends pasted with a formula) are not part of it.
    std::size_t end = source.size();
    // The cast keeps UTF-8 bytes above 127 from comparing as negative, which would cut them off as
    // blanks.
    while (end > 0 && static_cast<unsigned char>(source[end - 1]) <= 32)
        --end;
    if (end == 0) {
        result.empty = true;
        return result;
    }
    LexRun run(source.substr(0, end), tokens, channels);
    result.ok = run.run();
    result.error = run.error();
    if (result.ok)
        PTRACE << "## End Tokenise";
    return result;
}
