#pragma once

class TTerminal;
class TElementCore;

// The compile pass: lexes and parses every instrument's input and rebuilds the trigger and sender
// lists of all channels and the refresh list. Takes the decode lock for its whole run.
void CompileInstruments(TTerminal &terminal);

// Entry points of Decode for one instrument of a trigger list; run under the decode lock.
void Calculate(TTerminal &terminal, TElementCore *e);
void DeliverText(TTerminal &terminal, TElementCore *e);
