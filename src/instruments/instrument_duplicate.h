#pragma once

class Instrument;

// Paste of one instrument: a new instrument of the same kind from the kind's factory, every
// saved value copied over through the kind's section, placed at 0, 0. Nothing happens for an
// instrument whose kind has no section. Returns the copy (owned by the canvas) or null.
Instrument *duplicateInstrument(Instrument &original);
