#pragma once

#include "core/formula_lexer.h"

class FormulaParser
{
public:
    // Orders tokens into postfix. Negation may append new tokens to tokens (they stay owned there).
    // Returns Ok; after a failure postfix holds what was emitted so far and is not used, and
    // message (when given) points at the first trace text of the failure.
    static bool parse(TokenList &tokens, PostfixList &postfix, const char **message = nullptr);
};
