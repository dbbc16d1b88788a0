/*
 * Checks what formulas evaluate to, by sending their text through the lexer, the parser and the
 * interpreter over a fixed channel table. Tables of source and expected value cover arithmetic,
 * functions, powers, comparisons and overflow. Other tests look at the exact NaN bits, at what
 * stays on the stack and at the trace texts. One test builds its postfix list by hand to hold
 * codes the interpreter doesn't know. The stack belongs to the fixture and is passed to each run,
 * so it can be inspected afterwards.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/uKanal.h"
#include "expr/UInterpreter.h"
#include "expr/ULexer.h"
#include "expr/UParser.h"
#include "expr_test_util.h"

namespace {

// Sign bit, all exponent bits and the top fraction bit set. Tests compare the bits because a NaN
// is unequal even to itself.
constexpr uint64_t divisionNaNBits = 0xFFF8000000000000;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// A compiled formula over a channel table of its own.
class InterpreterTest : public ::testing::Test
{
protected:
    InterpreterTest() : channels(ChannelCount)
    {
        channels[0].Value = 99.0; // channel 0 carries no number, whatever is stored there
        channels[1].Value = 5.0;
        channels[2].Value = 0.0;
        channels[3].Value = 7.0;
        channels[4].Value = -2.0;
        channels[5].Value = 12.3;
        channels[6].Value = 4.0;
        channels[7].Value = -8.0;
        channels[999].Value = 0.25;
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a lexer
    // error the parser is skipped and the interpreter gets the empty postfix list, which gives 0.0
    // besides the reported failure.
    double run(const char *source)
    {
        // The postfix list holds plain pointers to tokens that the token list owns. Both are
        // cleared together, and the tokens must live until Interpret returns.
        tokens.clear();
        postfix.clear();
        TIntList read;
        const bool lexed = TLexer::Tokenise(source, tokens, read).Ok;
        EXPECT_TRUE(lexed) << source;
        const bool parsed = lexed && TParser::Parse(tokens, postfix);
        EXPECT_TRUE(parsed) << source;
        return TInterpreter::Interpret(postfix, stack, channels.data());
    }

    std::vector<TKanal> channels;
    TTokenList tokens;
    TPostfixList postfix;
    TUPNStack stack;
};

struct ResultCase
{
    const char *source;
    double expected; // NaN: any NaN
    int ulps = 0;    // how far from expected the result may be
};

// With ulps 0 the match is exact. With ulps 1 the neighbouring double on either side passes too,
// which the roots in the power test need.
void expectResult(double result, const ResultCase &c)
{
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(result)) << c.source << " gave " << result;
    } else if (c.ulps == 0) {
        EXPECT_EQ(result, c.expected) << c.source;
    } else {
        double low = c.expected;
        double high = c.expected;
        for (int i = 0; i < c.ulps; ++i) {
            low = std::nextafter(low, -inf);
            high = std::nextafter(high, inf);
        }
        EXPECT_TRUE(result >= low && result <= high) << c.source << " gave " << result;
    }
}

TEST_F(InterpreterTest, Arithmetic)
{
    // Some cases fix how operators bind: 8-2-1 is (8-2)-1 = 5, not 7, and -2^2 is (-2)^2 = 4,
    // because the sign binds tighter than the power. 7/2 shows that whole numbers divide as reals.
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

TEST_F(InterpreterTest, MinAndMax)
{
    // max(#4;#7) compares -2 with -8, so a maximum that started from 0 would fail. In
    // max(min(1;2);3)*2 the inner call must take just its own two arguments: max(1, 3) * 2 = 6.
    const ResultCase cases[] = {
        {"min(#6;#4;#3)", -2.0}, {"min(#1)", 5.0},           {"min(#3;#1;#6)", 4.0},
        {"max(#6;#4;#3)", 7.0},  {"max(#4)", -2.0},          {"max(#4;#7)", -2.0},
        {"max(1;2;3;4)", 4.0},   {"min(max(1;2);#4)", -2.0}, {"max(min(1;2);3)*2", 6.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

TEST_F(InterpreterTest, Power)
{
    // Powers group from the left: 2^3^2 is 8^2 = 64, not 2^9 = 512. 65536*65536 is 2^32, an even
    // exponent, so -2 to that power overflows to +inf; one more is odd and gives -inf. Zero to a
    // negative power gives NaN here, where std::pow would give infinity.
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

TEST_F(InterpreterTest, ComparisonsGiveOneOrZero)
{
    // Comparisons yield ordinary numbers that can be used further. #4<#1*0 multiplies first: -2 <
    // 0 is 1, while (-2 < 5) * 0 would be 0. 1/0 yields NaN, which makes == false and /= true.
    const ResultCase cases[] = {
        {"1==1", 1.0},   {"1==2", 0.0},    {"1/=2", 1.0},     {"2/=2", 0.0},     {"1<2", 1.0},
        {"2<1", 0.0},    {"2<2", 0.0},     {"2<=2", 1.0},     {"3<=2", 0.0},     {"2>1", 1.0},
        {"2>2", 0.0},    {"1>2", 0.0},     {"2>=2", 1.0},     {"1>=2", 0.0},     {"#1>4==1", 1.0},
        {"1+1==2", 1.0}, {"#4<#1*0", 1.0}, {"1/0==1/0", 0.0}, {"1/0/=1/0", 1.0},
    };
    for (const ResultCase &c : cases)
        expectResult(run(c.source), c);
}

TEST_F(InterpreterTest, OverflowGivesInfinity)
{
    // The largest double is about 1.8e308, so 10^308+10^308 is already infinite. Infinity minus
    // infinity is NaN, and (0.1^200)^(-2) would be 1e400.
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
    // Negative zero equals zero and must take the same path; plain IEEE division would give -inf
    // for 5 / -0.0.
    channels[2].Value = -0.0;
    EXPECT_EQ(std::bit_cast<uint64_t>(run("#1/#2")), divisionNaNBits);
    EXPECT_TRUE(std::isnan(run("#1/#2+1")));
}

TEST_F(InterpreterTest, DivisionByZeroLeavesTheDividendBelow)
{
    // 7 and 0 are pushed, the NaN ends up above the 7 and is popped as the result, so one item
    // remains.
    run("#3/#2");
    ASSERT_EQ(stack.Count, 1); // the result was popped, the dividend stays
    EXPECT_EQ(stack.Items[0], 7.0);
}

TEST_F(InterpreterTest, EveryRunStartsWithAnEmptyStack)
{
    // Leftovers from earlier use must not reach the next formula; the result is popped, which
    // leaves the count at 0.
    stack.Push(1.0);
    stack.Push(2.0);
    EXPECT_EQ(run("#1"), 5.0);
    EXPECT_EQ(stack.Count, 0);
}

TEST_F(InterpreterTest, ReservedOperatorsAndUnknownCodesLeaveTheStackAlone)
{
    // Owns the tokens while the postfix list only points to them, so it has to outlive the
    // Interpret call. The tokens sit on the heap and stay put as this list grows.
    TTokenList own;
    auto add = [&own](std::unique_ptr<TToken> t) {
        own.push_back(std::move(t));
        return own.back().get();
    };
    // The function claims two arguments, yet an unknown one must not pop them. So 2 is still on
    // top as the result and 1 remains below.
    auto function = std::make_unique<TFunctionToken>(42);
    function->ArgCount = 2;
    const TPostfixList postfix = {
        add(std::make_unique<TIntToken>(1)),
        add(std::make_unique<TIntToken>(2)),
        add(std::make_unique<TOperatorToken>(opAssign)),
        add(std::make_unique<TOperatorToken>(opComma)),
        add(std::make_unique<TOperatorToken>(77)),
        add(std::make_unique<TStringToken>("text")),
        add(std::move(function)),
    };
    TraceCapture trace;
    EXPECT_EQ(TInterpreter::Interpret(postfix, stack, channels.data()), 2.0);
    EXPECT_EQ(stack.Count, 1);
    EXPECT_TRUE(trace.Has("Unknown Operator =")) << trace.All();
    EXPECT_TRUE(trace.Has("Unknown Function ?")) << trace.All();
}

TEST_F(InterpreterTest, EmptyPostfixGivesZero)
{
    TraceCapture trace;
    EXPECT_EQ(TInterpreter::Interpret({}, stack, channels.data()), 0.0);
    EXPECT_TRUE(trace.Has("Cant perform pop operation from empty UPNstack!"));
}

TEST_F(InterpreterTest, TraceFollowsTheEvaluation)
{
    TraceCapture trace;
    run("#5/#2");
    // Has compares whole messages, not parts of them, and the order of the messages isn't checked.
    for (const char *text :
         {"## Interpreting", "Channel(5)...", "Operator...", "Div ... ",
          "Runtime error: Divide by zero", "Done", "Result = nan", "## End Interpreting"})
        EXPECT_TRUE(trace.Has(text)) << text << " in " << trace.All();
}

TEST(UPNStack, OverflowDropsAndUnderflowGivesZero)
{
    auto stack = std::make_unique<TUPNStack>();
    // The last five pushes are dropped, so the top is the value pushed when the stack became full.
    // After Clear, popping gives 0.0 and the count stays at 0 instead of going negative.
    for (int i = 1; i <= TUPNStack::Capacity + 5; ++i)
        stack->Push(i);
    EXPECT_EQ(stack->Count, TUPNStack::Capacity);
    EXPECT_EQ(stack->Pop(), 1000.0);
    stack->Clear();
    EXPECT_EQ(stack->Pop(), 0.0);
    EXPECT_EQ(stack->Count, 0);
}

} // namespace
