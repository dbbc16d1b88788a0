#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists.h"

// Token classes of the formula language and the two fixed tables shared by lexer, parser and
// interpreter.
class Token
{
public:
    explicit Token(int kind) : m_tokenKind(kind) {}
    virtual ~Token() = default;
    const int m_tokenKind;
};

class IntegerToken : public Token
{
public:
    explicit IntegerToken(int32_t v) : Token(1), m_intValue(v) {}
    int32_t m_intValue;
};

class RealToken : public Token
{
public:
    explicit RealToken(double v) : Token(2), m_realValue(v) {}
    double m_realValue;
};

class StringToken : public Token
{
public:
    explicit StringToken(std::string v) : Token(3), m_stringValue(std::move(v)) {}
    std::string m_stringValue;
};

class OperatorToken : public Token
{
public:
    explicit OperatorToken(int32_t code) : Token(4), m_opCode(code) {}
    int32_t m_opCode;
};

class FunctionToken : public Token
{
public:
    explicit FunctionToken(int32_t code) : Token(5), m_funcCode(code) {}
    int32_t m_funcCode;
    int32_t m_argCount = 0;
    // age: the channel whose last frame it measures from, set by the parser.
    int32_t m_channelNo = 0;
};

class ChannelToken : public Token
{
public:
    explicit ChannelToken(int32_t n) : Token(7), m_channelNo(n) {}
    int32_t m_channelNo;
};

enum TokenKind {
    TokenInt = 1,
    TokenReal = 2,
    TokenString = 3,
    TokenOperator = 4,
    TokenFunction = 5,
    TokenChannel = 7
};

// The token list owns its tokens; the postfix list only refers to them.
using TokenList = std::vector<std::unique_ptr<Token>>;
using PostfixList = std::vector<Token *>;

struct OperatorEntry
{
    int32_t code;
    const char *symbol;
    int32_t priority;
    bool twoOperands;
};

struct FunctionEntry
{
    int32_t code;
    const char *name;
    bool varArgs;
    int32_t minArgs;
    int32_t maxArgs; // 0: no upper bound
};

enum OperatorCode {
    OperatorEqual = 1,
    OperatorAssign = 2,
    OperatorBracketOpen = 3,
    OperatorBracketClose = 4,
    OperatorComma = 5,
    OperatorSemicolon = 6,
    OperatorNotEqual = 7,
    OperatorLessEqual = 8,
    OperatorLess = 9,
    OperatorGreaterEqual = 10,
    OperatorGreater = 11,
    OperatorAdd = 12,
    OperatorSub = 13,
    OperatorMul = 14,
    OperatorDiv = 15,
    OperatorPow = 16
};
enum FunctionCode {
    FunctionMin = 1,
    FunctionMax = 2,
    FunctionPi = 3,
    FunctionAbs = 4,
    FunctionAge = 5
};

// Fixed tables, in code order; lookups by code are O(1).
const std::vector<OperatorEntry> &operatorTable();
const std::vector<FunctionEntry> &functionTable();
const OperatorEntry *operatorByCode(int32_t code);
const FunctionEntry *functionByCode(int32_t code);

// A short text of a token for the trace and for tests: 12, 1.5, #5, "ab", +, min.
std::string tokenText(const Token &token);

struct LexResult
{
    bool ok = false;
    bool empty = false;
    // Why the text was rejected (the trace's error text); null when it was not.
    const char *error = nullptr;
};

class FormulaLexer
{
public:
    // Cuts source into tokens (appended to tokens) and appends every channel read to channels.
    static LexResult tokenise(std::string_view source, TokenList &tokens, IntList &channels);
};
