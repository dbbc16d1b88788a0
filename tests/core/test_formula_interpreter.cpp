/*
 * Checks what formulas evaluate to by sending source text through the lexer and parser and
 * interpreting the resulting postfix list against a channel table with known values. The fixture
 * holds the channels, tokens, postfix list and stack; a test may alter channels first, then runs
 * formulas and compares the results, mostly through tables of cases. The postfix list points at
 * tokens owned by the token list, so both are refilled together for each run. A few tests build
 * the postfix list by hand or drive the stack directly to reach edge cases.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/channel.h"
#include "core/formula_interpreter.h"
#include "core/formula_lexer.h"
#include "core/formula_parser.h"
#include "formula_test_util.h"

namespace {

// Sign bit, all exponent bits and the top mantissa bit are set: a negative quiet NaN. It is
// compared as bits because a NaN is unequal even to itself.
constexpr uint64_t divisionNaNBits = 0xFFF8000000000000;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// A compiled formula over a channel table of its own.
class InterpreterTest : public ::testing::Test
{
protected:
    // The table has to reach index 999, the highest channel number the lexer accepts.
    InterpreterTest() : m_channels(ChannelCount)
    {
        m_channels[0].value = 99.0; // channel 0 carries no number, whatever is stored there
        m_channels[1].value = 5.0;
        m_channels[2].value = 0.0;
        m_channels[3].value = 7.0;
        m_channels[4].value = -2.0;
        m_channels[5].value = 12.3;
        m_channels[6].value = 4.0;
        m_channels[7].value = -8.0;
        m_channels[999].value = 0.25;
    }

    // Returns the value the interpreter pops at the end. ASSERT macros need a void function, so
    // failures are recorded with EXPECT and the run goes on: after a lexer error the parser is
    // skipped and the interpreter gets an empty postfix list. Tokens, postfix and stack keep their
    // contents afterwards, so a test can inspect them.
    double run(const char *source, const FormulaTime &time = {})
    {
        m_tokens.clear();
        m_postfix.clear();
        IntList read;
        const bool lexed = FormulaLexer::tokenise(source, m_tokens, read).ok;
        EXPECT_TRUE(lexed) << source;
        const bool parsed = lexed && FormulaParser::parse(m_tokens, m_postfix);
        EXPECT_TRUE(parsed) << source;
        return FormulaInterpreter::interpret(m_postfix, m_stack, m_channels.data(), time);
    }

    std::vector<Channel> m_channels;
    // Owns the tokens that m_postfix points at, so it must not be cleared while that postfix list
    // is still to be interpreted.
    TokenList m_tokens;
    PostfixList m_postfix;
    PostfixStack m_stack;
};

struct ResultCase
{
    const char *source;
    double expected; // NaN: any NaN
    int ulps = 0;    // how far from expected the result may be
};

// The NaN case goes first because EXPECT_EQ on two NaNs would fail. Expected infinities take the
// exact branch, where inf equals inf.
void expectResult(double result, const ResultCase &c)
{
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(result)) << c.source << " gave " << result;
    } else if (c.ulps == 0) {
        EXPECT_EQ(result, c.expected) << c.source;
    } else {
        double low = c.expected;
        double high = c.expected;
        // Each step widens the range by one representable double on both sides, so {"4^0.5", 2.0,
        // 1} accepts 2.0 and its two direct neighbours. A NaN result fails both range comparisons.
        for (int i = 0; i < c.ulps; ++i) {
            low = std::nextafter(low, -inf);
            high = std::nextafter(high, inf);
        }
        EXPECT_TRUE(result >= low && result <= high) << c.source << " gave " << result;
    }
}

// The minus takes only the operand right after it, so -2^2 is (-1*2)^2 = 4, while -(2^2) is -4.
// Subtraction groups from the left: 8-2-1 is (8-2)-1 = 5.
TEST_F(InterpreterTest, Arithmetic)
{
    const ResultCase cases[] = {
        {"#5+1", 12.3 + 1.0},
        {"7/2", 3.5},
        {"8-2-1", 5.0},
        {"1+2*3", 7.0},
        {"(1+2)*3", 9.0},
        {"1.5*#6", 6.0},
        {"#999*4", 1.0},
        {"pi()*2", 6.283185307179586},
        {"pi()", 3.141592653589793},
        {"-#1", -5.0},
        {"-2^2", 4.0},
        {"-(2^2)", -4.0},
        {"2*(-3)", -6.0},
        {"#8+1", 1.0}, // never received: 0.0
        {"#0+1", 1.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

// Lists with only negative values, such as max(#4;#7) over -2 and -8, would expose a maximum that
// starts from 0 instead of from an argument.
TEST_F(InterpreterTest, MinAndMax)
{
    const ResultCase cases[] = {
        {"min(#6;#4;#3)", -2.0}, {"min(#1)", 5.0},           {"min(#3;#1;#6)", 4.0},
        {"max(#6;#4;#3)", 7.0},  {"max(#4)", -2.0},          {"max(#4;#7)", -2.0},
        {"max(1;2;3;4)", 4.0},   {"min(max(1;2);#4)", -2.0}, {"max(min(1;2);3)*2", 6.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

// In abs(-2^1025) the power is (-2)^1025, which overflows to -inf because the exponent is odd; the
// magnitude is then inf. A NaN argument stays NaN.
TEST_F(InterpreterTest, AbsGivesTheMagnitude)
{
    const ResultCase cases[] = {
        {"abs(#4)", 2.0},       {"abs(#1)", 5.0},         {"abs(-#1)", 5.0},
        {"abs(#4-#3)*2", 18.0}, {"abs(#7)", 8.0},         {"abs(1/0)", nan},
        {"abs(-2^1025)", inf},  {"abs(min(#4;#7))", 8.0}, {"max(abs(#7);#3)", 8.0},
        {"-abs(#4)", -2.0},     {"abs(#2)", 0.0},         {"abs(#4)>1.5", 1.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

// Channel 3 had its last frame at 100 s, channel 6 at 111 s; the rest never had one and count
// from the wait start at 50 s.
TEST_F(InterpreterTest, AgeCountsSecondsSinceTheLastFrame)
{
    m_channels[3].hasFrame = true;
    m_channels[3].frameTime = 100.0;
    m_channels[6].hasFrame = true;
    m_channels[6].frameTime = 111.0;
    // The present is 112.5 s and the wait start 50 s, so channel 3 gives 112.5-100 = 12.5 and a
    // channel without a frame gives 112.5-50 = 62.5.
    const FormulaTime at{112.5, 50.0};
    const ResultCase cases[] = {
        {"age(#3)", 12.5},
        {"age(#6)", 1.5},
        {"age(#8)", 62.5}, // never had a frame
        {"age(#0)", 62.5}, // the console's channel has no frame either
        {"age(#3)>10", 1.0},
        {"age(#6)>10", 0.0},
        {"max(age(#3);age(#6))", 12.5},
        {"age(#3)+#3", 19.5}, // the channel's value is left alone
        {"abs(age(#6)-age(#3))", 11.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source, at), c);

    // A frame stamped after the present was read (or a clock set back) gives no negative age.
    expectResult(run("age(#6)", {110.0, 50.0}), {"age(#6) before its frame", 0.0});
    // 40-50 would be -10; the lower limit of 0 holds for the wait start as well as for frame
    // times.
    expectResult(run("age(#8)", {40.0, 50.0}), {"age(#8) before the wait start", 0.0});
    // Without a time, as the plain entry point evaluates, every age is 0.
    m_tokens.clear();
    // The old postfix entries point at tokens just destroyed, so they must go before anything
    // reads the list again.
    m_postfix.clear();
    IntList read;
    ASSERT_TRUE(FormulaLexer::tokenise("age(#3)+1", m_tokens, read).ok);
    ASSERT_TRUE(FormulaParser::parse(m_tokens, m_postfix));
    EXPECT_EQ(FormulaInterpreter::interpret(m_postfix, m_stack, m_channels.data()), 1.0);
}

// Powers group from the left: 2^3^2 is 8^2 = 64. A negative base needs a whole exponent, whose
// parity sets the sign: 65536*65536 is 2^32, even, so -2 raised to it overflows to +inf, and one
// more gives -inf. #7^(1/3) is NaN although -8 has the real cube root -2.
TEST_F(InterpreterTest, Power)
{
    const ResultCase cases[] = {
        {"2^10", 1024.0},
        {"2^(-1)", 0.5},
        {"0^0", 1.0},
        {"#7^0", 1.0},
        {"0^2", 0.0},
        {"0^0.5", 0.0},
        {"4^0.5", 2.0, 1},
        {"2^0.5", std::sqrt(2.0), 1},
        {"1.5^2", 2.25},
        {"2^3^2", 64.0},
        {"#7^3", -512.0},
        {"#4^(-2)", 0.25},
        {"#4^31", -2147483648.0},
        {"#4^(65536*65536)", inf}, // a whole exponent beyond 32 bits keeps its sign rule
        {"#4^(65536*65536+1)", -inf},
        {"10^400", inf},
        {"#7^(1/3)", nan}, // negative base, fractional exponent
        {"#7^0.5", nan},
        {"0^(-1)", nan}, // zero to a negative power
        {"0^(-0.5)", nan},
        {"0^#4", nan},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

// Comparisons yield numbers and chain from the left, so #1>4==1 is (5>4)==1, hence 1. Both sides
// of 1/0==1/0 are NaN, which equals nothing, so == gives 0 and /= gives 1.
TEST_F(InterpreterTest, ComparisonsGiveOneOrZero)
{
    const ResultCase cases[] = {
        {"1==1", 1.0},   {"1==2", 0.0},    {"1/=2", 1.0},     {"2/=2", 0.0},     {"1<2", 1.0},
        {"2<1", 0.0},    {"2<2", 0.0},     {"2<=2", 1.0},     {"3<=2", 0.0},     {"2>1", 1.0},
        {"2>2", 0.0},    {"1>2", 0.0},     {"2>=2", 1.0},     {"1>=2", 0.0},     {"#1>4==1", 1.0},
        {"1+1==2", 1.0}, {"#4<#1*0", 1.0}, {"1/0==1/0", 0.0}, {"1/0/=1/0", 1.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

// Overflow is no error here: later steps go on with the infinity by IEEE rules, so inf-inf is NaN
// and 1/inf is 0.
TEST_F(InterpreterTest, OverflowGivesInfinity)
{
    const ResultCase cases[] = {
        {"10^308*10", inf},         {"-(10^308)*10", -inf},       {"10^308+10^308", inf},
        {"-(10^308)-10^308", -inf}, {"10^308*10-10^308*10", nan}, {"(0.1^200)^(-2)", inf},
        {"1/(10^308*10)", 0.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

TEST_F(InterpreterTest, DivisionByZeroOrNaNGivesTheNegativeQuietNaN)
{
    for (const char *source : {"#1/#2", "7/(1-1)", "7/(0/0)", "-1/0", "0/0"})
        EXPECT_EQ(std::bit_cast<uint64_t>(run(source)), divisionNaNBits) << source;
    // Negative zero compares equal to zero, so it must take the same path as a plain zero divisor.
    m_channels[2].value = -0.0;
    EXPECT_EQ(std::bit_cast<uint64_t>(run("#1/#2")), divisionNaNBits);
    EXPECT_TRUE(std::isnan(run("#1/#2+1")));
}

// The operands 7 and 0 are pushed, and the NaN result goes on top of the 7 rather than replacing
// it. A division by zero therefore leaves one entry more than a normal division.
TEST_F(InterpreterTest, DivisionByZeroLeavesTheDividendBelow)
{
    run("#3/#2");
    ASSERT_EQ(m_stack.m_count, 1); // the result was popped, the dividend stays
    EXPECT_EQ(m_stack.m_items[0], 7.0);
}

// The interpreter has to empty the stack itself, since the fixture reuses one stack and an earlier
// run can leave entries behind, as a division by zero does.
TEST_F(InterpreterTest, EveryRunStartsWithAnEmptyStack)
{
    m_stack.push(1.0);
    m_stack.push(2.0);
    EXPECT_EQ(run("#1"), 5.0);
    EXPECT_EQ(m_stack.m_count, 0);
}

// Built by hand because the parser rejects "=", a comma between operands and strings. None of the
// last five tokens may pop or push, so 2 is still on top for the result and 1 stays below it.
TEST_F(InterpreterTest, ReservedOperatorsAndUnknownCodesLeaveTheStackAlone)
{
    TokenList own;
    // Stores the token in own and returns the raw pointer for the postfix list. Growing own moves
    // the unique_ptrs, not the tokens, so earlier pointers stay valid.
    auto add = [&own](std::unique_ptr<Token> t) {
        own.push_back(std::move(t));
        return own.back().get();
    };
    auto function = std::make_unique<FunctionToken>(42);
    function->m_argCount = 2;
    const PostfixList postfix = {
        add(std::make_unique<IntegerToken>(1)),
        add(std::make_unique<IntegerToken>(2)),
        add(std::make_unique<OperatorToken>(OperatorAssign)),
        add(std::make_unique<OperatorToken>(OperatorComma)),
        add(std::make_unique<OperatorToken>(77)),
        add(std::make_unique<StringToken>("text")),
        add(std::move(function)),
    };
    TraceCapture trace;
    EXPECT_EQ(FormulaInterpreter::interpret(postfix, m_stack, m_channels.data()), 2.0);
    EXPECT_EQ(m_stack.m_count, 1);
    EXPECT_TRUE(trace.has("Unknown Operator =")) << trace.all();
    EXPECT_TRUE(trace.has("Unknown Function ?")) << trace.all();
}

// With nothing pushed, the final pop meets an empty stack, which is traced and yields 0.0.
TEST_F(InterpreterTest, EmptyPostfixGivesZero)
{
    TraceCapture trace;
    EXPECT_EQ(FormulaInterpreter::interpret({}, m_stack, m_channels.data()), 0.0);
    EXPECT_TRUE(trace.has("Cant perform pop operation from empty UPNstack!"));
}

TEST_F(InterpreterTest, TraceFollowsTheEvaluation)
{
    TraceCapture trace;
    run("#5/#2");
    for (const char *text :
         {"## Interpreting", "Channel(5)...", "Operator...", "Div ... ",
          "Runtime error: Divide by zero", "Done", "Result = nan", "## End Interpreting"})
        EXPECT_TRUE(trace.has(text)) << text << " in " << trace.all();
}

TEST(PostfixStack, OverflowDropsAndUnderflowGivesZero)
{
    auto stack = std::make_unique<PostfixStack>();
    // Pushes 1 to 1005 onto 1000 places: the last five are dropped and the entries already there
    // stay, so the top is 1000.
    for (int i = 1; i <= PostfixStack::Capacity + 5; ++i)
        stack->push(i);
    EXPECT_EQ(stack->m_count, PostfixStack::Capacity);
    EXPECT_EQ(stack->pop(), 1000.0);
    stack->clear();
    // Popping an empty stack gives 0.0 and must not take the count below zero.
    EXPECT_EQ(stack->pop(), 0.0);
    EXPECT_EQ(stack->m_count, 0);
}

} // namespace
