/*
 * Checks the order in which the parser puts tokens into the postfix list and the error it reports
 * for formulas that lex but do not parse. The source goes through the real lexer in nearly all
 * tests, so a lexer failure ends the test before the parser runs. Postfix entries are pointers to
 * tokens owned by the token list, to which the parser adds tokens of its own for negation, so that
 * list has to outlive the postfix list. The last tests cover this ownership, the reported token
 * index and very deep nesting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/formula_lexer.h"
#include "core/formula_parser.h"
#include "formula_test_util.h"

namespace {

struct ParseCase
{
    const char *source;
    const char *postfix; // Describe() of the postfix list
};

class ParserAccepts : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParserAccepts, PostfixOrder)
{
    const ParseCase &c = GetParam();
    TokenList tokens;
    IntList channels;
    ASSERT_TRUE(FormulaLexer::tokenise(c.source, tokens, channels).ok);
    PostfixList postfix;
    EXPECT_TRUE(FormulaParser::parse(tokens, postfix));
    EXPECT_EQ(describe(postfix), c.postfix);
}

// Operands come before their operator, and operators of equal rank group from the left: 2^3^2
// becomes "2 3 ^ 2 ^". The number in brackets after a function is the argument count the parser
// stored, so min(1;2;3;4) ends in min[4]. Round brackets only steer the order and leave no entry,
// which is why age((#3)) still counts as a plain channel reference.
INSTANTIATE_TEST_SUITE_P(
    Formulas, ParserAccepts,
    ::testing::Values(ParseCase{"#5+1", "#5 1 +"}, ParseCase{"1+2*3", "1 2 3 * +"},
                      ParseCase{"(1+2)*3", "1 2 + 3 *"}, ParseCase{"8-2-1", "8 2 - 1 -"},
                      ParseCase{"2^3^2", "2 3 ^ 2 ^"}, ParseCase{"1+2*3^4-5", "1 2 3 4 ^ * + 5 -"},
                      ParseCase{"1*2+3", "1 2 * 3 +"}, ParseCase{"#1+1>#2*2", "#1 1 + #2 2 * >"},
                      ParseCase{"1<2==3", "1 2 < 3 =="}, ParseCase{"#1/=0", "#1 0 /="},
                      ParseCase{"1.5*((#2))", "1.5 #2 *"},
                      // negation: -1 times the one operand after the minus
                      ParseCase{"-#1", "-1 #1 *"}, ParseCase{"-2^2", "-1 2 * 2 ^"},
                      ParseCase{"-(2^2)", "-1 2 2 ^ *"}, ParseCase{"2*(-3)", "2 -1 3 * *"},
                      ParseCase{"min(-1;-#2)", "-1 1 * -1 #2 * min[2]"},
                      // functions: arguments first, the function last
                      ParseCase{"min(#1;#2+1)", "#1 #2 1 + min[2]"},
                      ParseCase{"min(1;2;3;4)", "1 2 3 4 min[4]"},
                      ParseCase{"max(#3)", "#3 max[1]"}, ParseCase{"pi()*2", "pi[0] 2 *"},
                      ParseCase{"max(min(1;2);pi())", "1 2 min[2] pi[0] max[2]"},
                      ParseCase{"abs(#1-3)", "#1 3 - abs[1]"},
                      ParseCase{"abs(-#2)*2", "-1 #2 * abs[1] 2 *"},
                      ParseCase{"age(#12)>10", "#12 age[1] 10 >"},
                      ParseCase{"age((#3))+age(#0)", "#3 age[1] #0 age[1] +"},
                      ParseCase{"max(age(#1);age(#2))", "#1 age[1] #2 age[1] max[2]"},
                      // the outermost expression may end early at ")" or ";"
                      ParseCase{"2)+5", "2"}, ParseCase{"2;3", "2"}));

struct ParseErrorCase
{
    const char *source;
    const char *error;
};

class ParserRejects : public ::testing::TestWithParam<ParseErrorCase>
{
};

// The error is checked twice, in the trace and in the optional third argument of parse.
TEST_P(ParserRejects, WithErrorText)
{
    const ParseErrorCase &c = GetParam();
    TokenList tokens;
    IntList channels;
    ASSERT_TRUE(FormulaLexer::tokenise(c.source, tokens, channels).ok);
    // Created after the lexer has run, so only the parser's own texts can satisfy the check.
    TraceCapture trace;
    PostfixList postfix;
    // Starts as null so that the check below proves parse has set it.
    const char *error = nullptr;
    EXPECT_FALSE(FormulaParser::parse(tokens, postfix, error));
    EXPECT_TRUE(trace.has(c.error)) << trace.all();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.error);
}

// The texts are compared in full, and only some of them carry the "Parser: " prefix.
const char incomplete[] = "Parser: Statement incomplete";
const char expectedOperator[] = "Unclassifiable statement, expected operator";
const char wrongOperator[] = "Unclassifiable statement, missing or wrong operator";
const char expectedOperand[] = "Unclassifiable statement, expected operand";
const char closingBracket[] = "Closing bracket expected";
const char wrongCount[] = "Parser: Wrong number of arguments!";

// A minus is accepted only where an expression starts, so 2*-3 fails while 2*(-3) parses. After an
// operand, a token that is no operator gives expectedOperator, as in "#1 #2"; an operator that
// cannot stand there gives wrongOperator, as the "(" in 2(3) or the comma in min(1,2), where only
// ";" separates arguments. A missing ")" is reported differently inside a function: min(1 is
// incomplete, (2+3 lacks its closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Formulas, ParserRejects,
    ::testing::Values(
        ParseErrorCase{"2*-3", expectedOperand}, ParseErrorCase{"--1", expectedOperand},
        ParseErrorCase{"-#1+-2", expectedOperand}, ParseErrorCase{"'a'", expectedOperand},
        ParseErrorCase{"1+'a'", expectedOperand}, ParseErrorCase{"()", expectedOperand},
        ParseErrorCase{"*2", expectedOperand}, ParseErrorCase{"(2+3", closingBracket},
        ParseErrorCase{"((2)", closingBracket}, ParseErrorCase{"(1;2)", closingBracket},
        ParseErrorCase{"2+", incomplete}, ParseErrorCase{"-", incomplete},
        ParseErrorCase{"(", incomplete}, ParseErrorCase{"min(1;", incomplete},
        ParseErrorCase{"min(1", incomplete}, ParseErrorCase{"pi", incomplete},
        ParseErrorCase{"#1 #2", expectedOperator}, ParseErrorCase{"1+2 3", expectedOperator},
        ParseErrorCase{"(1 'a')", expectedOperator}, ParseErrorCase{"#1 = 2", wrongOperator},
        ParseErrorCase{"2(3)", wrongOperator}, ParseErrorCase{"min(1,2)", wrongOperator},
        ParseErrorCase{"pi 1", "Parser: Expected '(' "}, ParseErrorCase{"pi(1)", wrongCount},
        ParseErrorCase{"min()", wrongCount}, ParseErrorCase{"abs()", wrongCount},
        ParseErrorCase{"abs(1;2)", wrongCount}, ParseErrorCase{"age()", wrongCount},
        ParseErrorCase{"age(#1;#2)", wrongCount}, ParseErrorCase{"abs 1", "Parser: Expected '(' "},
        ParseErrorCase{"age", incomplete},
        // age belongs to a channel: its argument is exactly one channel reference
        ParseErrorCase{"age(5)", AgeArgumentError}, ParseErrorCase{"age(#1+1)", AgeArgumentError},
        ParseErrorCase{"age(-#1)", AgeArgumentError},
        ParseErrorCase{"age(min(#1))", AgeArgumentError},
        ParseErrorCase{"age(age(#1))", AgeArgumentError}));

// "1+" has tokens 0 and 1; the operand missing after the plus would be token 2, one past the end
// of the list.
TEST(Parser, IncompleteStatementNamesTheTokenIndex)
{
    TokenList tokens;
    IntList channels;
    ASSERT_TRUE(FormulaLexer::tokenise("1+", tokens, channels).ok);
    TraceCapture trace;
    PostfixList postfix;
    EXPECT_FALSE(FormulaParser::parse(tokens, postfix));
    EXPECT_TRUE(trace.has("Token:2")) << trace.all();
}

// The tokens negation adds stay owned by the token list, behind the lexer's tokens.
TEST(Parser, NegationTokensJoinTheTokenList)
{
    TokenList tokens;
    IntList channels;
    ASSERT_TRUE(FormulaLexer::tokenise("-#1*(-2)", tokens, channels).ok);
    // Seven tokens here: - #1 * ( - 2 ). The count is taken before parsing, because parse appends
    // to the same list; it ends at eleven.
    const std::size_t lexed = tokens.size();
    PostfixList postfix;
    ASSERT_TRUE(FormulaParser::parse(tokens, postfix));
    EXPECT_EQ(describe(postfix), "-1 #1 * -1 2 * *");
    EXPECT_EQ(tokens.size(), lexed + 4); // two -1 and two "*"
    for (const Token *token : postfix) {
        // Compares addresses, not contents: a postfix entry that pointed at a token outside the
        // list would have no owner there.
        const bool owned = std::any_of(tokens.begin(), tokens.end(),
                                       [token](const auto &t) { return t.get() == token; });
        EXPECT_TRUE(owned) << tokenText(*token);
    }
}

// The tokens are made directly, without source text. What matters is that parse returns false in
// the normal way at this depth instead of exhausting the call stack.
TEST(Parser, DeepNestingFailsInsteadOfOverflowingTheStack)
{
    TokenList tokens;
    for (int i = 0; i < 100000; ++i)
        tokens.push_back(std::make_unique<OperatorToken>(OperatorBracketOpen));
    tokens.push_back(std::make_unique<IntegerToken>(1));
    PostfixList postfix;
    EXPECT_FALSE(FormulaParser::parse(tokens, postfix));
}

} // namespace
