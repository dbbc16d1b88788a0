// Formulas: any text through the lexer, the parser and the interpreter, and through the compile
// pass as the input of a formula instrument, a text instrument and a sending instrument.
//
// The input is the formula text. Inputs of odd length run with the diagnostic trace on, so that
// the trace texts are built from fuzzed tokens too.

#include <QString>
#include <QtGlobal>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/compile_pass.h"
#include "core/formula_interpreter.h"
#include "core/formula_lexer.h"
#include "core/formula_parser.h"
#include "core/instrument_core.h"
#include "core/protocol_core.h"
#include "core/trace.h"
#include "fuzz_support.h"

namespace {

class FuzzInstrument : public InstrumentCore
{
public:
    explicit FuzzInstrument(int32_t inputKind)
    {
        m_inputKind = inputKind;
        m_refreshed = true;
        m_typeName = "Fuzz";
    }
};

struct Formulas
{
    Formulas()
    {
        discardMessages();
        // Channel values that reach the edges of the arithmetic; channel 0 is always 0.
        const double values[] = {0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 -2.5,
                                 -0.0,
                                 1e308,
                                 -4.9e-324,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 2147483648.0};
        for (int n = 1; n < ChannelCount; ++n)
            core.m_channel[n].value = values[static_cast<std::size_t>(n) % std::size(values)];
        // A fixed clock, so that the compile pass and the interpreter see the same ages; some
        // channels had a frame, at times around it.
        core.setClock([] { return 1000.0; });
        for (int n = 0; n < ChannelCount; n += 3) {
            core.m_channel[n].hasFrame = true;
            core.m_channel[n].frameTime = n % 2 == 0 ? 1000.0 - n : 1000.0 + n;
        }
    }

    ProtocolCore core;
    FuzzInstrument formula{InputFormula};
    FuzzInstrument text{InputTextChannel};
    FuzzInstrument output{InputOutputChannel};
};

Formulas &formulas()
{
    // Never destroyed: the lists it is entered in are statics that may go first at exit.
    static Formulas *instance = new Formulas;
    return *instance;
}

// Well-formed postfix: every token comes from the token list and appears once, every operator
// and function finds the values it takes on the stack, and exactly one value is left. Returns
// the number of divisions, each of which may leave its dividend behind when the divisor is zero.
int checkPostfix(const TokenList &tokens, const PostfixList &postfix)
{
    std::unordered_set<const Token *> unused;
    for (const auto &token : tokens)
        unused.insert(token.get());
    int depth = 0;
    int divisions = 0;
    for (const Token *token : postfix) {
        FUZZ_CHECK(unused.erase(token) == 1);
        switch (token->m_tokenKind) {
        case TokenInt:
        case TokenReal:
            ++depth;
            break;
        case TokenChannel: {
            const int32_t n = static_cast<const ChannelToken *>(token)->m_channelNo;
            FUZZ_CHECK(n >= 0 && n < ChannelCount);
            ++depth;
            break;
        }
        case TokenOperator: {
            const int32_t code = static_cast<const OperatorToken *>(token)->m_opCode;
            const OperatorEntry *entry = operatorByCode(code);
            FUZZ_CHECK(entry != nullptr && entry->twoOperands);
            FUZZ_CHECK(depth >= 2);
            --depth;
            divisions += code == OperatorDiv;
            break;
        }
        case TokenFunction: {
            const auto *function = static_cast<const FunctionToken *>(token);
            const FunctionEntry *entry = functionByCode(function->m_funcCode);
            FUZZ_CHECK(entry != nullptr);
            const int32_t count = function->m_argCount;
            FUZZ_CHECK(entry->varArgs ? count >= entry->minArgs &&
                                            (entry->maxArgs == 0 || count <= entry->maxArgs)
                                      : count == entry->minArgs);
            FUZZ_CHECK(depth >= count);
            // age measures the channel of its one argument, a channel reference.
            if (function->m_funcCode == FunctionAge)
                FUZZ_CHECK(function->m_channelNo >= 0 && function->m_channelNo < ChannelCount);
            depth += 1 - count;
            break;
        }
        default:
            // A text literal never reaches the postfix.
            FUZZ_CHECK(false);
        }
    }
    FUZZ_CHECK(depth == 1);
    return divisions;
}

bool sameValue(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    Formulas &f = formulas();
    setTraceEnabled(size % 2 == 1);
    const std::string_view source(reinterpret_cast<const char *>(data), size);

    TokenList tokens;
    IntList channels;
    const LexResult lex = FormulaLexer::tokenise(source, tokens, channels);
    FUZZ_CHECK(!(lex.ok && lex.empty));
    if (lex.empty)
        FUZZ_CHECK(tokens.empty() && channels.count() == 0);
    if (lex.ok) {
        // The channel list names every channel token, in order, all within the table.
        int next = 0;
        for (const auto &token : tokens) {
            if (token->m_tokenKind != TokenChannel)
                continue;
            FUZZ_CHECK(next < channels.count());
            FUZZ_CHECK(channels[next++] == static_cast<const ChannelToken &>(*token).m_channelNo);
        }
        FUZZ_CHECK(next == channels.count());
        for (const int32_t n : channels)
            FUZZ_CHECK(n >= 0 && n < ChannelCount);
    }

    PostfixList postfix;
    const char *parseError = nullptr;
    const bool parsed = lex.ok && FormulaParser::parse(tokens, postfix, parseError);
    // A rejected formula always says why.
    FUZZ_CHECK(lex.ok || lex.empty || lex.error != nullptr);
    FUZZ_CHECK(!lex.ok || parsed || parseError != nullptr);
    double value = 0.0;
    if (parsed) {
        const int divisions = checkPostfix(tokens, postfix);
        value = FormulaInterpreter::interpret(postfix, f.core.m_stack, f.core.m_channel,
                                              f.core.formulaTime());
        FUZZ_CHECK(f.core.m_stack.m_count <= divisions);
    }

    // The same text as a formula of its own (an alarm's condition).
    {
        CompiledFormula standalone;
        DecodeGuard guard(f.core, &f);
        compileFormula(f.core, source, standalone);
        FUZZ_CHECK(standalone.compiled == parsed);
        FUZZ_CHECK(standalone.compiled || !standalone.error.empty());
        if (parsed)
            FUZZ_CHECK(sameValue(evaluateFormula(f.core, standalone), value));
    }

    // The compile pass with the text as every kind of input, cut to the input's length as the
    // instruments' setter does.
    f.formula.setSource(source);
    f.text.setSource(source);
    f.output.setSource(source);
    compileInstruments(f.core);
    const bool whole = f.formula.getSource() == source;
    if (whole)
        FUZZ_CHECK(f.formula.m_compiled == parsed);
    if (f.formula.m_compiled) {
        for (const int32_t n : f.formula.m_channels)
            FUZZ_CHECK(f.core.m_channel[n].triggerList.contains(&f.formula));
        calculate(f.core, &f.formula);
        if (whole)
            FUZZ_CHECK(sameValue(f.formula.value(), value));
    }
    // A text or sending input is exactly one channel reference.
    if (f.text.m_compiled) {
        FUZZ_CHECK(f.text.m_tokens.size() == 1 && f.text.m_channels.count() == 1);
        FUZZ_CHECK(f.core.m_channel[f.text.m_channels[0]].triggerList.contains(&f.text));
        deliverText(f.core, &f.text);
    }
    if (f.output.m_compiled) {
        FUZZ_CHECK(f.output.m_tokens.size() == 1);
        const int32_t target = f.output.m_targetChannel;
        FUZZ_CHECK(target >= 0 && target < ChannelCount);
        FUZZ_CHECK(f.core.m_channel[target].senderList.contains(&f.output));
    }
    return 0;
}
