/*
 * Turns a formula's token list into postfix order in one left-to-right pass that never steps back.
 * An expression reads an operand and then operators with their right-hand sides; brackets and
 * function arguments lead from an operand back into an expression. All steps share one position,
 * one error flag and the two lists. Plain operands are emitted as they are read, operators and
 * functions only after what they work on. The first error clears the flag, and the calls then
 * unwind without emitting anything more.
 */
#include "expr/UParser.h"

#include <QString>

#include "core/uTrace.h"

namespace {

// Brackets nest through recursion; a formula is at most 255 characters, so this bound is
// only reached by token lists that did not come from a formula, and keeps them off the stack's end.
constexpr int maxNesting = 1000;

// One run of Parse: recursive descent with precedence climbing over the operator table.
class ParseRun
{
public:
    ParseRun(TTokenList &tokens, TPostfixList &postfix)
        : tokens_(tokens), postfix_(postfix), end_(tokens.size())
    {
    }

    bool run()
    {
        expression();
        return ok_;
    }

private:
    void expression();
    void negation();
    void binaryOperator();
    void operand();
    void bracket();
    void functionCall();

    TToken *current();
    bool isOperator(const TToken *token, int32_t code) const
    {
        return token->TokenKind == tkOperator &&
               static_cast<const TOperatorToken *>(token)->OpCode == code;
    }
    void error(const char *message);
    void put(TToken *token) { postfix_.push_back(token); }

    // New tokens go to the end of the token list, which owns them; end_ stays the input's end.
    template <typename T, typename V> TToken *addToken(V value)
    {
        tokens_.push_back(std::make_unique<T>(value));
        return tokens_.back().get();
    }

    TTokenList &tokens_;
    TPostfixList &postfix_;
    // Fixed before parsing starts because negation() grows the same list: for "-2" the input is 2
    // tokens, and the -1 and the multiplication land at indexes 2 and 3, where they must not be
    // read as input.
    const std::size_t end_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool ok_ = true;
};

// Does not throw, so after any call that can fail the caller has to test ok_ or a null result
// before going on. Nothing sets ok_ back to true.
void ParseRun::error(const char *message)
{
    PTRACE << message;
    ok_ = false;
}

// The token at the current position; past the end the formula stopped too early.
TToken *ParseRun::current()
{
    if (pos_ >= end_) {
        PTRACE << "Token:" << pos_;
        error("Parser: Statement incomplete");
        return nullptr;
    }
    return tokens_[pos_].get();
}

void ParseRun::expression()
{
    PTRACE << "Expression ";
    // The outermost expression counts as 1, so 999 brackets or calls can nest inside it. The early
    // returns leave depth_ raised, which no longer matters once ok_ is false.
    if (++depth_ > maxNesting) {
        error("Parser: Statement nested too deeply");
        return;
    }
    const TToken *first = current();
    if (!first)
        return;
    // A minus sign is accepted only here, at the start of an expression: 2 * (-3) parses, while 2
    // * -3 fails in operand().
    if (isOperator(first, opSub))
        negation();
    else
        operand();
    while (ok_ && pos_ < end_) {
        const TToken *token = tokens_[pos_].get();
        if (token->TokenKind != tkOperator) {
            error("Unclassifiable statement, expected operator");
            return;
        }
        // The ")" or ";" stays unread, for bracket() or functionCall() to check and consume.
        if (isOperator(token, opBracketClose) || isOperator(token, opSemicolon))
            break;
        binaryOperator();
    }
    --depth_;
}

// A leading minus multiplies the one operand after it by -1.
void ParseRun::negation()
{
    // The factor goes out ahead of the operand, so -2 + 3 becomes -1 2 * 3 +.
    put(addToken<TIntToken>(-1));
    ++pos_;
    operand();
    if (ok_)
        put(addToken<TOperatorToken>(opMul));
}

// Expects an operator token at pos_, which both callers check before the cast. The operator is
// held back while stronger ones to its right are emitted.
void ParseRun::binaryOperator()
{
    PTRACE << "Operator ";
    TToken *token = tokens_[pos_].get();
    const TOperatorEntry *op = OperatorByCode(static_cast<TOperatorToken *>(token)->OpCode);
    if (!op || !op->TwoOperands) {
        error("Unclassifiable statement, missing or wrong operator");
        return;
    }
    ++pos_;
    operand();
    while (ok_) {
        if (pos_ < end_) {
            const TToken *next = tokens_[pos_].get();
            if (next->TokenKind != tkOperator) {
                error("Unclassifiable statement, expected operator");
                return;
            }
            const TOperatorEntry *nextOp =
                OperatorByCode(static_cast<const TOperatorToken *>(next)->OpCode);
            // Strictly greater keeps equal priorities left to right: 1 - 2 - 3 gives 1 2 - 3 -.
            // The recursion goes no deeper than there are distinct priorities.
            if (nextOp && nextOp->Priority > op->Priority) {
                binaryOperator();
                continue;
            }
        }
        put(token);
        return;
    }
}

void ParseRun::operand()
{
    PTRACE << "Operand ";
    TToken *token = current();
    if (!token)
        return;
    switch (token->TokenKind) {
    case tkInt:
    case tkReal:
    case tkChannel:
        put(token);
        ++pos_;
        return;
    case tkFunction:
        functionCall();
        return;
    default:
        // String tokens also end up here and are refused as operands.
        if (isOperator(token, opBracketOpen))
            bracket();
        else
            error("Unclassifiable statement, expected operand");
        return;
    }
}

void ParseRun::bracket()
{
    PTRACE << "BracketL ";
    ++pos_;
    expression();
    if (!ok_)
        return;
    // Brackets emit nothing, as the postfix order already carries the grouping. A ";" also ends
    // the inner expression, so (1;2) fails here.
    if (pos_ >= end_ || !isOperator(tokens_[pos_].get(), opBracketClose)) {
        error("Closing bracket expected");
        return;
    }
    PTRACE << "BraR ";
    ++pos_;
}

void ParseRun::functionCall()
{
    PTRACE << "Function ";
    auto *function = static_cast<TFunctionToken *>(tokens_[pos_].get());
    ++pos_;
    const TToken *token = current();
    if (!token)
        return;
    if (!isOperator(token, opBracketOpen)) {
        error("Parser: Expected '(' ");
        return;
    }
    ++pos_;
    token = current();
    if (!token)
        return;
    int32_t count = 0;
    if (!isOperator(token, opBracketClose)) {
        expression();
        ++count;
        // An argument ends at the end of the tokens, a ")" or a ";" (or an error).
        while (ok_ && pos_ < end_ && isOperator(tokens_[pos_].get(), opSemicolon)) {
            ++pos_;
            expression();
            ++count;
        }
        // With ok_ set and a token left, that token can only be ")", since expression() stops at
        // nothing else but ";", which the loop consumes.
        if (!ok_ || !current())
            return;
    }
    ++pos_; // the ")"
    const TFunctionEntry *entry = FunctionByCode(function->FuncCode);
    const bool fits =
        entry && (entry->VarArgs
                      ? count >= entry->MinArgs && (entry->MaxArgs == 0 || count <= entry->MaxArgs)
                      : count == entry->MinArgs);
    if (!fits) {
        error("Parser: Wrong number of arguments!");
        return;
    }
    // Three arguments give a count of 3, stored in the token itself because the postfix list has
    // no marker for where the arguments begin.
    function->ArgCount = count;
    put(function);
}

} // namespace

// Appends to postfix without clearing it. The entries point to objects owned by tokens, so tokens
// must outlive them.
bool TParser::Parse(TTokenList &tokens, TPostfixList &postfix)
{
    PTRACE << "## Parsing";
    ParseRun run(tokens, postfix);
    const bool ok = run.run();
    if (TraceOn()) {
        for (const TToken *token : postfix)
            PTRACE << QString::fromStdString(TokenText(*token));
        PTRACE << "## End Parsing";
    }
    return ok;
}
