#include <gtest/gtest.h>

#include <memory>

#include "core/compile_pass.h"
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

} // namespace
