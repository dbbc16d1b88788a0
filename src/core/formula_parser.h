#pragma once

#include "core/formula_lexer.h"

class FormulaParser
{
public:
    // Orders tokens into postfix. Negation may append new tokens to tokens (they stay owned there).
    // Returns Ok; after a failure postfix holds what was emitted so far and is not used.
    static bool parse(TokenList &tokens, PostfixList &postfix);
    // The same; error receives the text of the error that ended the run (null when it passed).
    static bool parse(TokenList &tokens, PostfixList &postfix, const char *&error);
};

// The text of the error when age is given anything but one channel reference.
inline constexpr const char *AgeArgumentError = "Parser: age expects one channel such as #5";
