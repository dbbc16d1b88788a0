#pragma once

#include "core/channel.h"
#include "core/formula_lexer.h"

// Postfix evaluation stack; one is used under the decode lock, so evaluation needs no allocation.
class PostfixStack
{
public:
    static constexpr int Capacity = 1000;
    void push(double x);
    double pop();
    void clear() { m_count = 0; }
    double m_items[Capacity] = {};
    int m_count = 0;
};

// What age() measures against, in seconds of the protocol core's clock: the present, and the
// moment from which a channel that has had no frame counts (the last connect).
struct FormulaTime
{
    double now = 0.0;
    double waitStart = 0.0;
};

class FormulaInterpreter
{
public:
    // channels points at the channel table (index = channel number).
    // Comparisons yield 1.0 or 0.0, max mirrors min; overflow gives +-infinity; a negative base
    // with a fractional exponent and zero to a negative power give NaN.
    // abs gives the magnitude; age(#n) the seconds since channel n's last frame (or since
    // time.waitStart when none came), never below 0. Without a time every age is 0.
    static double interpret(const PostfixList &postfix, PostfixStack &stack,
                            const Channel *channels);
    static double interpret(const PostfixList &postfix, PostfixStack &stack,
                            const Channel *channels, const FormulaTime &time);
};

// Whether a compiled formula reads the age of a channel, and so changes with time alone.
bool readsAge(const PostfixList &postfix);
