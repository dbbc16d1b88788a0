/*
 * Turns the text of each instrument's input into something the decoder can run, and runs it when a
 * channel changes. A full pass holds the decode lock, empties the trigger, sender and
 * time-dependent lists, then lets each instrument enter itself again according to its input kind.
 * Afterwards calculate and deliverText hand an instrument its new number or text, based on what
 * the pass left in it. Standalone formulas take the same route through lexer, parser and
 * interpreter, but join no channel list. Both kinds of evaluation share the core's single stack.
 */
#include "core/compile_pass.h"

#include "core/formula_interpreter.h"
#include "core/formula_parser.h"
#include "core/protocol_core.h"
#include "core/trace.h"

namespace {
// Inputs of kind 2 and 3 must be exactly one channel reference such as "#7".
bool isSingleChannel(const InstrumentCore &e)
{
    // Both counts matter: "5" is one token but names no channel, and "#7+1" names one channel but
    // has more tokens.
    return e.m_tokens.size() == 1 && e.m_channels.count() == 1;
}

// From now on the frames of every channel whose age the formula reads are stamped. The mark
// stays: a channel no longer read costs one clock read per frame, nothing more.
void watchAges(ProtocolCore &t, const PostfixList &postfix)
{
    for (const Token *token : postfix)
        if (token->m_tokenKind == TokenFunction &&
            static_cast<const FunctionToken *>(token)->m_funcCode == FunctionAge)
            t.m_channel[static_cast<const FunctionToken *>(token)->m_channelNo].ageWatched = true;
}

// Only adds the instrument to the core's lists and never removes it, so the caller must have
// emptied them first.
void compileOne(ProtocolCore &t, InstrumentCore &e)
{
    e.m_targetChannel = 0;
    e.m_readsAge = false;
    // The postfix points at the tokens, so it is emptied before they are destroyed.
    e.m_postfix.clear();
    // Tokens are destroyed last first, as they were created.
    while (!e.m_tokens.empty())
        e.m_tokens.pop_back();
    e.m_channels.clear();

    const LexResult lex = FormulaLexer::tokenise(e.m_source, e.m_tokens, e.m_channels);
    e.m_compiled = lex.ok;
    e.m_sourceEmpty = lex.empty;

    switch (e.m_inputKind) {
    case InputFormula:
        if (e.m_compiled)
            e.m_compiled = FormulaParser::parse(e.m_tokens, e.m_postfix);
        if (e.m_compiled) {
            for (int32_t n : e.m_channels)
                t.addTrigger(n, &e);
            e.m_readsAge = readsAge(e.m_postfix);
            if (e.m_readsAge) {
                watchAges(t, e.m_postfix);
                // Such a formula changes even when no frame arrives, so the triggers alone would
                // leave its value stale.
                t.m_timeDependent.add(&e);
            }
            if (traceOn()) {
                QString list;
                for (int32_t n : e.m_channels)
                    list += QString::number(n) + QLatin1Char(' ');
                PTRACE << "Channeldependencies: " << list;
            }
        }
        break;
    case InputTextChannel:
        // The parser is not run for this kind, so a text like "#7+1" that lexes well is turned
        // down here.
        if (e.m_compiled && !isSingleChannel(e))
            e.m_compiled = false;
        if (e.m_compiled) {
            t.addTrigger(e.m_channels[0], &e);
            PTRACE << "Channeldependency: " << e.m_channels[0];
        }
        break;
    case InputOutputChannel:
        if (e.m_compiled && !isSingleChannel(e))
            e.m_compiled = false;
        if (e.m_compiled) {
            e.m_targetChannel = e.m_channels[0];
            t.addSender(e.m_targetChannel, &e);
        }
        // Runs after a failure too. The channel is written, not read, so from here on only
        // m_targetChannel names it, with 0 meaning none.
        e.m_channels.clear();
        break;
    default:
        break;
    }
}
} // namespace

void compileInstruments(ProtocolCore &core)
{
    DecodeGuard guard(core, &core);
    core.clearTriggers();
    core.clearSenders();
    core.m_timeDependent.clear();
    for (InstrumentCore *e : instrumentList())
        compileOne(core, *e);
    if (core.alarms()) {
        core.alarms()->compile();
        for (int i = 0; i < core.alarms()->count(); ++i)
            watchAges(core, (*core.alarms())[i].postfix());
    }
    rebuildRefreshList();
    if (traceOn()) {
        QString list;
        for (InstrumentCore *e : core.m_channel[3].triggerList)
            list += QString::fromStdString(e->m_typeName) + QLatin1Char(' ');
        PTRACE << "Triggerlist #3:" << list;
    }
}

void calculate(ProtocolCore &core, InstrumentCore *e)
{
    if (traceOn())
        PTRACE << "Type:" << QString::fromStdString(e->m_typeName);
    if (e->m_compiled && e->m_inputKind == InputFormula) {
        // Only a formula that reads an age needs the clock.
        const FormulaTime time = e->m_readsAge ? core.formulaTime() : FormulaTime{};
        e->newValue(
            FormulaInterpreter::interpret(e->m_postfix, core.m_stack, core.m_channel, time));
    } else {
        PTRACE << "Calculate:Exit";
    }
}

void deliverText(ProtocolCore &core, InstrumentCore *e)
{
    // The count is tested before element 0 is read.
    if (e->m_compiled && e->m_inputKind == InputTextChannel && e->m_channels.count() > 0)
        e->newText(core.m_channel[e->m_channels[0]].text);
}

void compileFormula(ProtocolCore &core, std::string_view source, CompiledFormula &formula)
{
    formula.postfix.clear();
    while (!formula.tokens.empty())
        formula.tokens.pop_back();
    formula.channels.clear();
    formula.error.clear();
    formula.readsAge = false;
    const LexResult lex = FormulaLexer::tokenise(source, formula.tokens, formula.channels);
    formula.empty = lex.empty;
    formula.compiled = lex.ok;
    const char *error = lex.error;
    if (formula.compiled)
        formula.compiled = FormulaParser::parse(formula.tokens, formula.postfix, error);
    if (!formula.compiled) {
        // A failed parse may have left part of a postfix behind.
        formula.postfix.clear();
        // The lexer's or parser's message wins. The fallbacks keep a null pointer from reaching
        // the string.
        formula.error = error ? error : (lex.empty ? "Empty formula" : "");
        return;
    }
    formula.readsAge = readsAge(formula.postfix);
    if (formula.readsAge)
        watchAges(core, formula.postfix);
}

double evaluateFormula(ProtocolCore &core, const CompiledFormula &formula)
{
    if (!formula.compiled)
        return 0.0;
    const FormulaTime time = formula.readsAge ? core.formulaTime() : FormulaTime{};
    // With channel 7 at 6, "#7 > 5" pushes 6 and 5, and the comparison leaves 1 as the result.
    return FormulaInterpreter::interpret(formula.postfix, core.m_stack, core.m_channel, time);
}
