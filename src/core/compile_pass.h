#pragma once

#include <string>
#include <string_view>

#include "core/formula_lexer.h"
#include "core/lists.h"

class ProtocolCore;
class InstrumentCore;

// The compile pass: lexes and parses every instrument's input and rebuilds the trigger and sender
// lists of all channels and the refresh list. Takes the decode lock for its whole run.
void compileInstruments(ProtocolCore &core);

// Entry points of Decode for one instrument of a trigger list; run under the decode lock.
void calculate(ProtocolCore &core, InstrumentCore *e);
void deliverText(ProtocolCore &core, InstrumentCore *e);

// A formula compiled on its own, outside any instrument (an alarm's condition). The postfix
// refers to the tokens, which the object owns; moving it keeps them valid.
struct CompiledFormula
{
    TokenList tokens;
    PostfixList postfix;
    IntList channels; // every channel the formula reads, in order, repeats included
    bool compiled = false;
    bool empty = false;    // the text was empty (then not compiled either)
    bool readsAge = false; // changes with time alone: evaluate it on a timer too
    std::string error;     // why it did not compile, the lexer's or the parser's text
};

// Lexes and parses source into formula, replacing what it held. A formula that reads a channel's
// age makes the core stamp that channel's frames from now on. The caller holds the decode lock.
void compileFormula(ProtocolCore &core, std::string_view source, CompiledFormula &formula);

// The value of a compiled formula over the current channels at the core's present time; 0 for
// a formula that did not compile (it never counts as true). The caller holds the decode lock.
double evaluateFormula(ProtocolCore &core, const CompiledFormula &formula);
