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

class FormulaInterpreter
{
public:
    // channels points at the channel table (index = channel number).
    // Comparisons yield 1.0 or 0.0, max mirrors min; overflow gives +-infinity; a negative base
    // with a fractional exponent and zero to a negative power give NaN.
    static double interpret(const PostfixList &postfix, PostfixStack &stack,
                            const Channel *channels);
};
