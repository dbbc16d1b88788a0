/*
 * Compiles the instruments' inputs and connects them to the terminal's channels.
 * CompileInstruments empties the trigger and sender lists and then refills them element by
 * element: kinds 1 and 2 become triggers of the channels they read, kind 3 a sender of its target.
 * Calculate and DeliverText later use the postfix form and channel list left on the element, so
 * they depend on a finished pass.
 */
#include "core/uCompile.h"

#include "core/uTerminal.h"
#include "core/uTrace.h"
#include "expr/UInterpreter.h"
#include "expr/UParser.h"

namespace {
// Inputs of kind 2 and 3 must be exactly one channel reference such as "#7".
bool IsSingleChannel(const TElementCore &e)
{
    // Both counts matter: a lone token need not be a channel, and one channel may sit inside a
    // longer expression.
    return e.Tokens.size() == 1 && e.Channels.Count() == 1;
}

void CompileOne(TTerminal &t, TElementCore &e)
{
    // Results of the previous pass go first, so an input that now fails leaves no old target or
    // postfix behind.
    e.TargetChannel = 0;
    e.Postfix.clear();
    // Tokens are destroyed last first, as they were created.
    while (!e.Tokens.empty())
        e.Tokens.pop_back();
    e.Channels.Clear();

    const TLexResult lex = TLexer::Tokenise(e.Source, e.Tokens, e.Channels);
    e.Compiled = lex.Ok;
    e.SourceEmpty = lex.Empty;

    switch (e.InputKind) {
    case 1:
        // Parsing runs on successfully lexed tokens; its result replaces the lexer's, so Compiled
        // means that both steps passed.
        if (e.Compiled)
            e.Compiled = TParser::Parse(e.Tokens, e.Postfix);
        if (e.Compiled) {
            for (int32_t n : e.Channels)
                t.AddTrigger(n, &e);
            if (TraceOn()) {
                QString list;
                for (int32_t n : e.Channels)
                    list += QString::number(n) + QLatin1Char(' ');
                PTRACE << "Channeldependencies: " << list;
            }
        }
        break;
    case 2:
        if (e.Compiled && !IsSingleChannel(e))
            e.Compiled = false;
        if (e.Compiled) {
            t.AddTrigger(e.Channels[0], &e);
            PTRACE << "Channeldependency: " << e.Channels[0];
        }
        break;
    case 3:
        if (e.Compiled && !IsSingleChannel(e))
            e.Compiled = false;
        if (e.Compiled) {
            e.TargetChannel = e.Channels[0];
            t.AddSender(e.TargetChannel, &e);
        }
        // A sender keeps its channel in TargetChannel; the list of channels read ends up empty,
        // whether or not the input compiled.
        e.Channels.Clear();
        break;
    default:
        break;
    }
}
} // namespace

void CompileInstruments(TTerminal &terminal)
{
    // Held from before the lists are emptied until they are full again, so a decode under the same
    // lock meets no half-built list.
    TDecodeGuard guard(terminal, &terminal);
    terminal.ClearTriggers();
    terminal.ClearSenders();
    for (TElementCore *e : ElementList())
        CompileOne(terminal, *e);
    RebuildRefreshList();
    if (TraceOn()) {
        QString list;
        for (TElementCore *e : terminal.Channel[3].TriggerList)
            list += QString::fromStdString(e->TypeName) + QLatin1Char(' ');
        PTRACE << "Triggerlist #3:" << list;
    }
}

void Calculate(TTerminal &terminal, TElementCore *e)
{
    if (TraceOn())
        PTRACE << "Type:" << QString::fromStdString(e->TypeName);
    if (e->Compiled && e->InputKind == 1) {
        e->NewValue(TInterpreter::Interpret(e->Postfix, terminal.Stack, terminal.Channel));
    } else {
        PTRACE << "Calculate:Exit";
    }
}

void DeliverText(TTerminal &terminal, TElementCore *e)
{
    // The count is tested before Channels[0] is read.
    if (e->Compiled && e->InputKind == 2 && e->Channels.Count() > 0)
        e->NewText(terminal.Channel[e->Channels[0]].Text);
}
