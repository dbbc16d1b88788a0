#pragma once

class ProtocolCore;
class InstrumentCore;

// The compile pass: lexes and parses every instrument's input and rebuilds the trigger and sender
// lists of all channels and the refresh list. Takes the decode lock for its whole run.
void compileInstruments(ProtocolCore &core);

// Entry points of Decode for one instrument of a trigger list; run under the decode lock.
void calculate(ProtocolCore &core, InstrumentCore *e);
void deliverText(ProtocolCore &core, InstrumentCore *e);
