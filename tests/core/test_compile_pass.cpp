#include <gtest/gtest.h>

#include <memory>

#include "core/compile_pass.h"
#include "core/formula_parser.h"
#include "core/protocol_core.h"
#include "test_instruments.h"

namespace {

class CompileTest : public ::testing::Test
{
protected:
    std::unique_ptr<ProtocolCore> m_t = std::make_unique<ProtocolCore>();
};

TEST_F(CompileTest, FormulaInstrumentsAreTriggeredInInstrumentOrder)
{
    RecordingInstrument a(1, "#5+1");
    RecordingInstrument b(1, "#5*2");
    compileInstruments(*m_t);
    ASSERT_EQ(m_t->m_channel[5].triggerList.count(), 2);
    EXPECT_EQ(m_t->m_channel[5].triggerList[0], &a);
    EXPECT_EQ(m_t->m_channel[5].triggerList[1], &b);
    decodeFrame(*m_t, "#5F3;");
    EXPECT_EQ(a.m_values, std::vector<double>{4.0});
    EXPECT_EQ(b.m_values, std::vector<double>{6.0});
}

TEST_F(CompileTest, FormulaOverTwoChannelsUsesTheOtherChannelsCurrentValue)
{
    RecordingInstrument e(1, "#1+#2");
    RecordingInstrument twice(1, "#5*#5");
    compileInstruments(*m_t);
    EXPECT_TRUE(m_t->m_channel[1].triggerList.contains(&e));
    EXPECT_TRUE(m_t->m_channel[2].triggerList.contains(&e));
    EXPECT_EQ(m_t->m_channel[5].triggerList.count(), 1);
    decodeFrame(*m_t, "#2F2;");
    decodeFrame(*m_t, "#1F1;");
    EXPECT_EQ(e.m_values, (std::vector<double>{2.0, 3.0}));
}

struct KindCase
{
    int inputKind;
    const char *source;
    bool compiled;
    bool empty;
    int trigger; // channel whose trigger list holds it, or -1
    int sender;  // channel whose sender list holds it, or -1
    int target;
};

TEST_F(CompileTest, RegistrationByInputKind)
{
    const KindCase cases[] = {
        {1, "#5+1", true, false, 5, -1, 0},      {1, "", false, true, -1, -1, 0},
        {1, "   ", false, true, -1, -1, 0},      {1, "#1000", false, false, -1, -1, 0},
        {1, "2+", false, false, -1, -1, 0},      {2, "#7", true, false, 7, -1, 0},
        {2, "#7+1", false, false, -1, -1, 0},    {2, "'Text'", false, false, -1, -1, 0},
        {3, "#13", true, false, -1, 13, 13},     {3, "13", false, false, -1, -1, 0},
        {3, "#13+#14", false, false, -1, -1, 0},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.source);
        RecordingInstrument e(c.inputKind, c.source);
        e.m_targetChannel = 42;
        compileInstruments(*m_t);
        EXPECT_EQ(e.m_compiled, c.compiled);
        EXPECT_EQ(e.m_sourceEmpty, c.empty);
        EXPECT_EQ(e.m_targetChannel, c.target);
        for (int n = 0; n < ChannelCount; ++n) {
            ASSERT_EQ(m_t->m_channel[n].triggerList.contains(&e), n == c.trigger) << n;
            ASSERT_EQ(m_t->m_channel[n].senderList.contains(&e), n == c.sender) << n;
        }
        if (c.inputKind == 3) {
            EXPECT_EQ(e.m_channels.count(), 0);
        }
    }
}

TEST_F(CompileTest, RefreshListFollowsInstrumentOrderAndFlag)
{
    RecordingInstrument a(1, "#1", true);
    RecordingInstrument b(1, "#1", false);
    RecordingInstrument c(1, "#1", true);
    compileInstruments(*m_t);
    ASSERT_EQ(refreshList().count(), 2);
    EXPECT_EQ(refreshList()[0], &a);
    EXPECT_EQ(refreshList()[1], &c);
}

TEST_F(CompileTest, DeletedInstrumentIsNeverReachedAgain)
{
    auto e = std::make_unique<RecordingInstrument>(1, "#5");
    compileInstruments(*m_t);
    e.reset();
    EXPECT_EQ(m_t->m_channel[5].triggerList.count(), 0);
    EXPECT_FALSE(decodeFrame(*m_t, "#5F1;"));
    compileInstruments(*m_t);
    EXPECT_EQ(refreshList().count(), 0);
}

TEST_F(CompileTest, RecompilingReplacesOldRegistrations)
{
    RecordingInstrument e(1, "#5");
    compileInstruments(*m_t);
    e.m_source = "#6";
    compileInstruments(*m_t);
    EXPECT_FALSE(m_t->m_channel[5].triggerList.contains(&e));
    EXPECT_TRUE(m_t->m_channel[6].triggerList.contains(&e));
}

// The clock of the age tests: seconds, set by the test.
double g_seconds = 0.0;
double testClock()
{
    return g_seconds;
}

// age() changes with time alone: the refresh pass evaluates such formulas again, a frame on the
// channel (number or text, not a malformed one) starts its age afresh, and a channel without a
// frame counts from the last connect.
TEST_F(CompileTest, AgeFollowsTheClockAtEveryRefreshAndRestartsWithAFrame)
{
    g_seconds = 10.0;
    m_t->setClock(&testClock);
    RecordingInstrument age(1, "age(#12)");
    RecordingInstrument plain(1, "#12+1");
    compileInstruments(*m_t);
    EXPECT_TRUE(age.m_readsAge);
    EXPECT_FALSE(plain.m_readsAge);

    const auto refreshedAt = [&](double seconds) {
        g_seconds = seconds;
        m_t->refreshTick();
        return age.m_shown.empty() ? -1.0 : age.m_shown.back();
    };
    EXPECT_EQ(refreshedAt(13.0), 3.0); // no frame yet: counted from the clock's start
    g_seconds = 14.0;
    decodeFrame(*m_t, "#12F1;");
    EXPECT_EQ(age.m_values.back(), 0.0);
    EXPECT_EQ(refreshedAt(20.5), 6.5);
    EXPECT_EQ(refreshedAt(21.5), 7.5);
    g_seconds = 22.0;
    decodeFrame(*m_t, "#12Stext;");
    EXPECT_EQ(refreshedAt(23.0), 1.0);
    g_seconds = 24.0;
    decodeFrame(*m_t, "#12Fnumber;"); // rejected: not a frame the channel received
    EXPECT_EQ(refreshedAt(25.0), 3.0);
    // Only formulas that read an age are evaluated again without a frame.
    EXPECT_EQ(plain.m_values.size(), 1u);

    TestPorts ports;
    m_t->setPorts(&ports);
    RecordingInstrument silent(1, "age(#13)");
    compileInstruments(*m_t);
    g_seconds = 100.0;
    m_t->connectPorts();
    g_seconds = 104.0;
    m_t->refreshTick();
    EXPECT_EQ(silent.m_shown.back(), 4.0);       // since the connect
    EXPECT_EQ(age.m_shown.back(), 104.0 - 22.0); // since its last frame, across the connect
    m_t->disconnectPorts();
    m_t->setClock(nullptr);
}

// The entry points for a formula outside any instrument (an alarm's condition).
TEST_F(CompileTest, StandaloneFormulasCompileWithTheirErrorAndEvaluate)
{
    struct Case
    {
        const char *source;
        bool compiled;
        const char *error;
        bool readsAge;
    };
    const Case cases[] = {
        {"#3>5", true, "", false},
        {"age(#3)>10", true, "", true},
        {"abs(#3-1)>=2", true, "", false},
        {"", false, "Empty formula", false},
        {"#1000", false, "Lexer: Highest allowed Channel number #999", false},
        {"abs(#1", false, "Parser: Statement incomplete", false},
        {"age(3)", false, AgeArgumentError, false},
    };
    for (const Case &c : cases) {
        CompiledFormula formula;
        DecodeGuard guard(*m_t, this);
        compileFormula(*m_t, c.source, formula);
        EXPECT_EQ(formula.compiled, c.compiled) << c.source;
        EXPECT_EQ(formula.error, c.error) << c.source;
        EXPECT_EQ(formula.readsAge, c.readsAge) << c.source;
        if (!c.compiled) {
            EXPECT_EQ(evaluateFormula(*m_t, formula), 0.0) << c.source;
        }
    }

    g_seconds = 50.0;
    m_t->setClock(&testClock);
    CompiledFormula condition;
    {
        DecodeGuard guard(*m_t, this);
        compileFormula(*m_t, "(age(#7)>10)+abs(#7)", condition);
    }
    // Compiling it made channel 7 keep the time of its frames.
    decodeFrame(*m_t, "#7F-2;");
    const auto valueAt = [&](double seconds) {
        g_seconds = seconds;
        DecodeGuard guard(*m_t, this);
        return evaluateFormula(*m_t, condition);
    };
    EXPECT_EQ(valueAt(55.0), 2.0);
    EXPECT_EQ(valueAt(60.5), 3.0);
    // A moved formula keeps its tokens: the postfix still points at them.
    CompiledFormula moved = std::move(condition);
    condition = CompiledFormula();
    EXPECT_EQ(valueAt(61.0), 0.0); // the emptied one never counts as true
    {
        DecodeGuard guard(*m_t, this);
        EXPECT_EQ(evaluateFormula(*m_t, moved), 3.0);
    }
    m_t->setClock(nullptr);
}

} // namespace
