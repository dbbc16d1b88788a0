#pragma once

#include "expr/ULexer.h"

class TParser
{
public:
    // Orders tokens into postfix. Negation may append new tokens to tokens (they stay owned there).
    // Returns Ok; after a failure postfix holds what was emitted so far and is not used.
    static bool Parse(TTokenList &tokens, TPostfixList &postfix);
};
