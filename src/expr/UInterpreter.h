#pragma once

#include "core/uKanal.h"
#include "expr/ULexer.h"

// Postfix evaluation stack; one is used under the decode lock, so evaluation needs no allocation.
class TUPNStack
{
public:
    static constexpr int Capacity = 1000;
    void Push(double x);
    double Pop();
    void Clear() { Count = 0; }
    double Items[Capacity] = {};
    int Count = 0;
};

class TInterpreter
{
public:
    // channels points at the channel table (index = channel number).
    // Comparisons yield 1.0 or 0.0, max mirrors min; overflow gives +-infinity; a negative base
    // with a fractional exponent and zero to a negative power give NaN.
    static double Interpret(const TPostfixList &postfix, TUPNStack &stack, const TKanal *channels);
};
