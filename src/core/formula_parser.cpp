/*
 * Puts a token list into postfix order by recursive descent, each operator after the operands it
 * joins. expression() reads one operand, with an optional leading minus, then calls
 * binaryOperator() while operators follow; brackets and function arguments call expression()
 * again. The methods share m_position, the next token to read, and m_ok: once an error clears it,
 * each level returns without reading on. Postfix entries are plain pointers to tokens the token
 * list owns, so that list must outlive them.
 */
#include "core/formula_parser.h"

#include <QString>

#include "core/trace.h"

namespace {

// Brackets nest through recursion; a formula is at most 255 characters, so this bound is
// only reached by token lists that did not come from a formula, and keeps them off the stack's end.
constexpr int maxNesting = 1000;

// One run of Parse: recursive descent with precedence climbing over the operator table.
class ParseRun
{
public:
    ParseRun(TokenList &tokens, PostfixList &postfix)
        : m_tokens(tokens), m_postfix(postfix), m_end(tokens.size())
    {
    }

    bool run()
    {
        expression();
        return m_ok;
    }
    const char *error() const { return m_error; }

private:
    void expression();
    void negation();
    void binaryOperator();
    void operand();
    void bracket();
    void functionCall();

    Token *current();
    bool isOperator(const Token *token, int32_t code) const
    {
        return token->m_tokenKind == TokenOperator &&
               static_cast<const OperatorToken *>(token)->m_opCode == code;
    }
    void error(const char *message);
    void put(Token *token) { m_postfix.push_back(token); }

    // New tokens go to the end of the token list, which owns them; end_ stays the input's end.
    template <typename T, typename V> Token *addToken(V value)
    {
        // A push may move the unique_ptrs to a new block, but the tokens themselves stay where
        // they are, so pointers already in m_postfix remain valid. m_end was taken before, so
        // added tokens are never read as input.
        m_tokens.push_back(std::make_unique<T>(value));
        return m_tokens.back().get();
    }

    TokenList &m_tokens;
    PostfixList &m_postfix;
    const std::size_t m_end;
    std::size_t m_position = 0;
    int m_depth = 0;
    bool m_ok = true;
    const char *m_error = nullptr;
};

void ParseRun::error(const char *message)
{
    PTRACE << message;
    m_ok = false;
    m_error = message;
}

// The token at the current position; past the end the formula stopped too early.
Token *ParseRun::current()
{
    if (m_position >= m_end) {
        PTRACE << "Token:" << m_position;
        error("Parser: Statement incomplete");
        return nullptr;
    }
    return m_tokens[m_position].get();
}

void ParseRun::expression()
{
    PTRACE << "Expression ";
    if (++m_depth > maxNesting) {
        error("Parser: Statement nested too deeply");
        return;
    }
    const Token *first = current();
    if (!first)
        return;
    if (isOperator(first, OperatorSub))
        negation();
    else
        operand();
    while (m_ok && m_position < m_end) {
        const Token *token = m_tokens[m_position].get();
        if (token->m_tokenKind != TokenOperator) {
            error("Unclassifiable statement, expected operator");
            return;
        }
        // Left unread, because bracket() and functionCall() look for these marks themselves.
        if (isOperator(token, OperatorBracketClose) || isOperator(token, OperatorSemicolon))
            break;
        binaryOperator();
    }
    --m_depth;
}

// A leading minus multiplies the one operand after it by -1.
void ParseRun::negation()
{
    // The minus binds to the operand alone, tighter than ^: -2^2 becomes -1 2 * 2 ^, which is 4.
    // It is accepted only where an expression starts, so 3*-2 is an error and 3*(-2) is not.
    put(addToken<IntegerToken>(-1));
    ++m_position;
    operand();
    if (m_ok)
        put(addToken<OperatorToken>(OperatorMul));
}

// Starts with m_position on the operator and emits the right operand, then any tighter operators
// that follow, then the operator itself. In 1+2*3 the * has priority 9 against 8 for the +, so an
// inner call handles it and the result is 1 2 3 * +.
void ParseRun::binaryOperator()
{
    PTRACE << "Operator ";
    Token *token = m_tokens[m_position].get();
    const OperatorEntry *op = operatorByCode(static_cast<OperatorToken *>(token)->m_opCode);
    // Rejects =, the comma and an opening bracket, which are in the operator table but do not join
    // two operands. Function arguments are therefore separated by semicolons only.
    if (!op || !op->twoOperands) {
        error("Unclassifiable statement, missing or wrong operator");
        return;
    }
    ++m_position;
    operand();
    while (m_ok) {
        if (m_position < m_end) {
            const Token *next = m_tokens[m_position].get();
            if (next->m_tokenKind != TokenOperator) {
                error("Unclassifiable statement, expected operator");
                return;
            }
            const OperatorEntry *nextOp =
                operatorByCode(static_cast<const OperatorToken *>(next)->m_opCode);
            // Strictly higher, so operators of equal priority group from the left: 8-3-2 gives 8 3
            // - 2 -, and ^ follows the same rule. Brackets, commas and semicolons have the lowest
            // priority and so end the climb.
            if (nextOp && nextOp->priority > op->priority) {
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
    Token *token = current();
    if (!token)
        return;
    switch (token->m_tokenKind) {
    case TokenInt:
    case TokenReal:
    case TokenChannel:
        put(token);
        ++m_position;
        return;
    case TokenFunction:
        functionCall();
        return;
    default:
        if (isOperator(token, OperatorBracketOpen))
            bracket();
        else
            error("Unclassifiable statement, expected operand");
        return;
    }
}

void ParseRun::bracket()
{
    PTRACE << "BracketL ";
    ++m_position;
    expression();
    if (!m_ok)
        return;
    if (m_position >= m_end || !isOperator(m_tokens[m_position].get(), OperatorBracketClose)) {
        error("Closing bracket expected");
        return;
    }
    PTRACE << "BraR ";
    ++m_position;
}

void ParseRun::functionCall()
{
    PTRACE << "Function ";
    auto *function = static_cast<FunctionToken *>(m_tokens[m_position].get());
    ++m_position;
    const Token *token = current();
    if (!token)
        return;
    if (!isOperator(token, OperatorBracketOpen)) {
        error("Parser: Expected '(' ");
        return;
    }
    ++m_position;
    token = current();
    if (!token)
        return;
    const std::size_t argumentsStart = m_postfix.size();
    int32_t count = 0;
    if (!isOperator(token, OperatorBracketClose)) {
        expression();
        ++count;
        // An argument ends at the end of the tokens, a ")" or a ";" (or an error).
        while (m_ok && m_position < m_end &&
               isOperator(m_tokens[m_position].get(), OperatorSemicolon)) {
            ++m_position;
            expression();
            ++count;
        }
        // Without an error expression() stops at a ), a ; or the end, and the loop has used up
        // each ;. What is left is a ) or nothing, and current() reports the latter as an
        // incomplete statement.
        if (!m_ok || !current())
            return;
    }
    ++m_position; // the ")"
    const FunctionEntry *entry = functionByCode(function->m_funcCode);
    const bool fits =
        entry && (entry->varArgs
                      ? count >= entry->minArgs && (entry->maxArgs == 0 || count <= entry->maxArgs)
                      : count == entry->minArgs);
    if (!fits) {
        error("Parser: Wrong number of arguments!");
        return;
    }
    if (function->m_funcCode == FunctionAge) {
        // The age belongs to a channel, not to a value: its argument is one channel reference.
        const Token *argument = m_postfix.size() == argumentsStart + 1 ? m_postfix.back() : nullptr;
        // age(#5) emits exactly one entry, a channel. age(-#5) emits -1 #5 * and age(5) an
        // integer, so both fail. The channel token stays in the postfix list ahead of the
        // function, like any other argument.
        if (!argument || argument->m_tokenKind != TokenChannel) {
            error(AgeArgumentError);
            return;
        }
        function->m_channelNo = static_cast<const ChannelToken *>(argument)->m_channelNo;
    }
    function->m_argCount = count;
    put(function);
}

} // namespace

bool FormulaParser::parse(TokenList &tokens, PostfixList &postfix)
{
    const char *error = nullptr;
    return parse(tokens, postfix, error);
}

bool FormulaParser::parse(TokenList &tokens, PostfixList &postfix, const char *&error)
{
    PTRACE << "## Parsing";
    // The run appends to postfix without clearing it, so the caller has to pass an empty list to
    // get this formula alone.
    ParseRun run(tokens, postfix);
    const bool ok = run.run();
    error = run.error();
    if (traceOn()) {
        for (const Token *token : postfix)
            PTRACE << QString::fromStdString(tokenText(*token));
        PTRACE << "## End Parsing";
    }
    return ok;
}
