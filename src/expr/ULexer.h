#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uLists.h"

// Token classes of the formula language and the two fixed tables shared by lexer, parser and
// interpreter.
class TToken
{
public:
    explicit TToken(int kind) : TokenKind(kind) {}
    virtual ~TToken() = default;
    const int TokenKind;
};

class TIntToken : public TToken
{
public:
    explicit TIntToken(int32_t v) : TToken(1), IntValue(v) {}
    int32_t IntValue;
};

class TRealToken : public TToken
{
public:
    explicit TRealToken(double v) : TToken(2), RealValue(v) {}
    double RealValue;
};

class TStringToken : public TToken
{
public:
    explicit TStringToken(std::string v) : TToken(3), StrValue(std::move(v)) {}
    std::string StrValue;
};

class TOperatorToken : public TToken
{
public:
    explicit TOperatorToken(int32_t code) : TToken(4), OpCode(code) {}
    int32_t OpCode;
};

class TFunctionToken : public TToken
{
public:
    explicit TFunctionToken(int32_t code) : TToken(5), FuncCode(code) {}
    int32_t FuncCode;
    int32_t ArgCount = 0;
};

class TChannelToken : public TToken
{
public:
    explicit TChannelToken(int32_t n) : TToken(7), ChannelNo(n) {}
    int32_t ChannelNo;
};

enum TokenKinds {
    tkInt = 1,
    tkReal = 2,
    tkString = 3,
    tkOperator = 4,
    tkFunction = 5,
    tkChannel = 7
};

// The token list owns its tokens; the postfix list only refers to them.
using TTokenList = std::vector<std::unique_ptr<TToken>>;
using TPostfixList = std::vector<TToken *>;

struct TOperatorEntry
{
    int32_t Code;
    const char *Symbol;
    int32_t Priority;
    bool TwoOperands;
};

struct TFunctionEntry
{
    int32_t Code;
    const char *Name;
    bool VarArgs;
    int32_t MinArgs;
    int32_t MaxArgs; // 0: no upper bound
};

enum OperatorCodes {
    opEqual = 1,
    opAssign = 2,
    opBracketOpen = 3,
    opBracketClose = 4,
    opComma = 5,
    opSemicolon = 6,
    opNotEqual = 7,
    opLessEqual = 8,
    opLess = 9,
    opGreaterEqual = 10,
    opGreater = 11,
    opAdd = 12,
    opSub = 13,
    opMul = 14,
    opDiv = 15,
    opPow = 16
};
enum FunctionCodes { fnMin = 1, fnMax = 2, fnPi = 3 };

// Fixed tables, in code order; lookups by code are O(1).
const std::vector<TOperatorEntry> &OperatorTable();
const std::vector<TFunctionEntry> &FunctionTable();
const TOperatorEntry *OperatorByCode(int32_t code);
const TFunctionEntry *FunctionByCode(int32_t code);

// A short text of a token for the trace and for tests: 12, 1.5, #5, "ab", +, min.
std::string TokenText(const TToken &token);

struct TLexResult
{
    bool Ok = false;
    bool Empty = false;
};

class TLexer
{
public:
    // Cuts source into tokens (appended to tokens) and appends every channel read to channels.
    static TLexResult Tokenise(std::string_view source, TTokenList &tokens, TIntList &channels);
};
