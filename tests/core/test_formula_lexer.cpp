/*
 * Checks how formula text is split into tokens, which channel numbers are collected on the way,
 * and how bad input is reported. Accepted formulas are compared as text, with the token list and
 * the channel list each turned into one string. Rejected ones are checked through the captured
 * trace, where the error text is followed by the source before and after the error position, and
 * through the returned result. The remaining tests cover blank input and the operator and function
 * tables that map codes to entries.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <string>

#include "core/formula_lexer.h"
#include "formula_test_util.h"

namespace {

// Joins the numbers with single spaces, in list order and with repeats kept; an empty list gives
// an empty string.
std::string describeChannels(const IntList &channels)
{
    std::string text;
    for (int32_t n : channels)
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

struct LexCase
{
    const char *source;
    const char *tokens;   // Describe() of the token list
    const char *channels; // the channel list
};

// Adds nothing to the base; it only gives the parameterised test and its cases a common suite
// name.
class LexerAccepts : public ::testing::TestWithParam<LexCase>
{
};

TEST_P(LexerAccepts, TokensAndChannels)
{
    // A German default locale must not change how a formula's "." and "," are read.
    const QLocale saved;
    // In German the comma is the decimal separator, so a lexer that used the default locale would
    // misread "1.5" and "1,5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const LexCase &c = GetParam();
    TokenList tokens;
    IntList channels;
    const LexResult result = FormulaLexer::tokenise(c.source, tokens, channels);
    // The default locale is global to the process, so it is put back right after the call, before
    // later tests can see it.
    QLocale::setDefault(saved);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.empty);
    EXPECT_EQ(describe(tokens), c.tokens);
    EXPECT_EQ(describeChannels(channels), c.channels);
}

// A channel is listed once per mention, so "#5 * #5" gives "5 5". Function tokens show [0] because
// the lexer does not count arguments. Names need no separator: "minmax" is two functions. Inside a
// string "/" takes the next quote literally, so 'ab/'c' is ab'c, and either kind of quote can
// close a string, whichever opened it.
INSTANTIATE_TEST_SUITE_P(
    Formulas, LexerAccepts,
    ::testing::Values(
        LexCase{"#5+1", "#5 + 1", "5"}, LexCase{"#5 * #5", "#5 * #5", "5 5"},
        LexCase{" \t #5", "#5", "5"}, LexCase{"#5  \r\n", "#5", "5"},
        LexCase{"#999+#0", "#999 + #0", "999 0"}, LexCase{"#007", "#7", "7"},
        LexCase{"1.5", "1.5", ""}, LexCase{"12.", "12.0", ""}, LexCase{"1,5", "1 , 5", ""},
        LexCase{"2147483647", "2147483647", ""}, LexCase{"0012", "12", ""},
        // two-character symbols win over their one-character prefixes
        LexCase{"#1<=2", "#1 <= 2", "1"}, LexCase{"#1<2", "#1 < 2", "1"},
        LexCase{"1==2=3", "1 == 2 = 3", ""}, LexCase{"4/=2/1", "4 /= 2 / 1", ""},
        LexCase{"1>=2>3", "1 >= 2 > 3", ""}, LexCase{"-(1-2)*3^4;", "- ( 1 - 2 ) * 3 ^ 4 ;", ""},
        LexCase{"min(1)", "min[0] ( 1 )", ""}, LexCase{"max(#1;#2)", "max[0] ( #1 ; #2 )", "1 2"},
        LexCase{"pi()", "pi[0] ( )", ""}, LexCase{"minmax", "min[0] max[0]", ""},
        LexCase{"'ab/'c'", "\"ab'c\"", ""}, LexCase{"\"a'", "\"a\"", ""},
        LexCase{"'x/\"/'y' + 1", "\"x\"'y\" + 1", ""}, LexCase{"''", "\"\"", ""},
        LexCase{"'a b'#1", "\"a b\" #1", "1"}, LexCase{"abs(-2)", "abs[0] ( - 2 )", ""},
        LexCase{"age(#12)>10", "age[0] ( #12 ) > 10", "12"},
        LexCase{"absage", "abs[0] age[0]", ""}));

struct LexErrorCase
{
    const char *source;
    const char *error;  // the error text in the trace
    const char *before; // the source up to the error position
    const char *from;   // the source from the error position on
    bool fehler;        // "Fehler" precedes the error text
};

class LexerRejects : public ::testing::TestWithParam<LexErrorCase>
{
};

// A failure shows up as three trace entries in a row: the error text, the source before the error
// position and the source from there on. The same text must come back in the result.
TEST_P(LexerRejects, WithErrorText)
{
    const LexErrorCase &c = GetParam();
    TraceCapture trace;
    TokenList tokens;
    IntList channels;
    const LexResult result = FormulaLexer::tokenise(c.source, tokens, channels);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.empty);
    // indexOf matches a whole entry, so the constants below need their exact trailing comma and
    // space. It gives -1 when the text is missing, which the next check catches before the index
    // is used.
    const int at = static_cast<int>(trace.m_texts.indexOf(QString::fromUtf8(c.error)));
    ASSERT_GE(at, 0) << trace.all();
    ASSERT_LT(at + 2, trace.m_texts.size());
    EXPECT_EQ(trace.m_texts[at + 1].toStdString(), c.before);
    EXPECT_EQ(trace.m_texts[at + 2].toStdString(), c.from);
    // The at > 0 test keeps the index from becoming -1 when the error text is the first entry.
    EXPECT_EQ(at > 0 && trace.m_texts[at - 1] == QLatin1String("Fehler"), c.fehler) << trace.all();
    EXPECT_FALSE(trace.has("## End Tokenise"));
    ASSERT_NE(result.error, nullptr);
    EXPECT_STREQ(result.error, c.error);
}

const char incomplete[] = "Lexer: Unclassifiable statement, Incomplete Source identifier, ";
const char unclassifiable[] = "Lexer: Unclassifiable statement, ";
const char highest[] = "Lexer: Highest allowed Channel number #999";
const char notEnded[] = "Lexer: Character string started but not ended, ";
const char outOfRange[] = "Lexer: Number out of range, ";

// The position is the start of the token that failed, not the character that broke it: "#1000" is
// reported from its "#" and an unended string from its opening quote. Tokens read before it count
// as accepted, so "pix" fails at "x" after "pi" and "1e5" at "e5" after 1. In "1+'ab/'" the last
// quote is escaped and so does not end the string.
INSTANTIATE_TEST_SUITE_P(
    Formulas, LexerRejects,
    ::testing::Values(LexErrorCase{"#", incomplete, "", "#", true},
                      LexErrorCase{"#x", incomplete, "", "#x", true},
                      LexErrorCase{"#+1", incomplete, "", "#+1", true},
                      LexErrorCase{"1+#", incomplete, "1+", "#", true},
                      LexErrorCase{"#1000", highest, "", "#1000", true},
                      LexErrorCase{"2*#99999999999", highest, "2*", "#99999999999", true},
                      LexErrorCase{"#5 & 1", unclassifiable, "#5 ", "& 1", true},
                      LexErrorCase{"MIN(1)", unclassifiable, "", "MIN(1)", true},
                      LexErrorCase{"pix", unclassifiable, "pi", "x", true},
                      LexErrorCase{"ABS(1)", unclassifiable, "", "ABS(1)", true},
                      LexErrorCase{"ag(#1)", unclassifiable, "", "ag(#1)", true},
                      LexErrorCase{".5", unclassifiable, "", ".5", true},
                      LexErrorCase{"#1+\xC3\xA4", unclassifiable, "#1+", "\xC3\xA4", true},
                      LexErrorCase{"1e5", unclassifiable, "1", "e5", true},
                      LexErrorCase{"'abc", notEnded, "", "'abc", false},
                      LexErrorCase{"1+'ab/'", notEnded, "1+", "'ab/'", false},
                      LexErrorCase{"99999999999", outOfRange, "", "99999999999", true},
                      LexErrorCase{"1.2.3", "Lexer: Number with more than one decimal point, ", "",
                                   "1.2.3", true}));

// Blank input is a third outcome besides success and error: empty is set and ok is not, so a
// caller that looks at ok alone takes it for a failure.
TEST(Lexer, EmptyFormulas)
{
    for (const char *source : {"", "   ", "\t \r\n"}) {
        TokenList tokens;
        IntList channels;
        const LexResult result = FormulaLexer::tokenise(source, tokens, channels);
        EXPECT_TRUE(result.empty) << source;
        EXPECT_FALSE(result.ok) << source;
        EXPECT_TRUE(tokens.empty());
    }
}

// The channel token is made before its number is checked, so a failed run keeps it; the channel
// list must not name a channel that does not exist.
TEST(Lexer, TooHighChannelIsNotListed)
{
    TokenList tokens;
    IntList channels;
    EXPECT_FALSE(FormulaLexer::tokenise("#1+#1000", tokens, channels).ok);
    EXPECT_EQ(describeChannels(channels), "1");
}

TEST(Lexer, TablesAreInCodeOrder)
{
    int32_t code = 1;
    // The entries must be bound by reference, since the lookup is checked by address: it has to
    // return the table's own entry, not a copy. Codes run from 1 without gaps.
    for (const OperatorEntry &op : operatorTable()) {
        EXPECT_EQ(op.code, code);
        EXPECT_EQ(operatorByCode(code), &op);
        ++code;
    }
    // 17 is one past the last code, so the table has 16 operators; 0 and 17 are the nearest codes
    // outside it and must give null.
    EXPECT_EQ(code, 17);
    EXPECT_EQ(operatorByCode(0), nullptr);
    EXPECT_EQ(operatorByCode(17), nullptr);
    EXPECT_STREQ(functionByCode(FunctionMax)->name, "max");
    EXPECT_STREQ(functionByCode(FunctionAbs)->name, "abs");
    EXPECT_STREQ(functionByCode(FunctionAge)->name, "age");
    EXPECT_EQ(functionByCode(6), nullptr);
    EXPECT_EQ(functionTable().size(), 5u);
}

} // namespace
