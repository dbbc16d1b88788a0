/*
 * Checks what a compile pass leaves in the channel lists and in the elements. CompileInstruments
 * gets only the terminal, so it finds the elements through shared state they enter when
 * constructed. The tests therefore build elements first, run the pass, then inspect the lists or
 * send frames and compare the recorded values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "test_elements.h"

namespace {

class CompileTest : public ::testing::Test
{
protected:
    std::unique_ptr<TTerminal> t = std::make_unique<TTerminal>();
};

TEST_F(CompileTest, FormulaInstrumentsAreTriggeredInElementOrder)
{
    TRecordingElement a(1, "#5+1");
    TRecordingElement b(1, "#5*2");
    CompileInstruments(*t);
    ASSERT_EQ(t->Channel[5].TriggerList.Count(), 2);
    // Construction order decides the place in the list, so a comes before b.
    EXPECT_EQ(t->Channel[5].TriggerList[0], &a);
    EXPECT_EQ(t->Channel[5].TriggerList[1], &b);
    DecodeFrame(*t, "#5F3;");
    // 3+1 gives 4 and 3*2 gives 6; a single recorded value also shows that compiling itself
    // delivered none.
    EXPECT_EQ(a.values, std::vector<double>{4.0});
    EXPECT_EQ(b.values, std::vector<double>{6.0});
}

TEST_F(CompileTest, FormulaOverTwoChannelsUsesTheOtherChannelsCurrentValue)
{
    TRecordingElement e(1, "#1+#2");
    TRecordingElement twice(1, "#5*#5");
    CompileInstruments(*t);
    EXPECT_TRUE(t->Channel[1].TriggerList.Contains(&e));
    EXPECT_TRUE(t->Channel[2].TriggerList.Contains(&e));
    // The formula names channel 5 twice, yet registers once, so one frame triggers one evaluation.
    EXPECT_EQ(t->Channel[5].TriggerList.Count(), 1);
    DecodeFrame(*t, "#2F2;");
    DecodeFrame(*t, "#1F1;");
    // Channel 1 still counts as 0 at the first frame, giving 0+2; the second gives 1+2.
    EXPECT_EQ(e.values, (std::vector<double>{2.0, 3.0}));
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
        TRecordingElement e(c.inputKind, c.source);
        // A value no case expects, so a target of 0 proves that the pass resets it even when the
        // source fails to compile.
        e.TargetChannel = 42;
        CompileInstruments(*t);
        EXPECT_EQ(e.Compiled, c.compiled);
        EXPECT_EQ(e.SourceEmpty, c.empty);
        EXPECT_EQ(e.TargetChannel, c.target);
        // With -1 as the expected channel, n matches nowhere and the element must be absent from
        // each list.
        for (int n = 0; n < ChannelCount; ++n) {
            ASSERT_EQ(t->Channel[n].TriggerList.Contains(&e), n == c.trigger) << n;
            ASSERT_EQ(t->Channel[n].SenderList.Contains(&e), n == c.sender) << n;
        }
        if (c.inputKind == 3) {
            EXPECT_EQ(e.Channels.Count(), 0);
        }
    }
}

TEST_F(CompileTest, RefreshListFollowsElementOrderAndFlag)
{
    TRecordingElement a(1, "#1", true);
    TRecordingElement b(1, "#1", false);
    TRecordingElement c(1, "#1", true);
    CompileInstruments(*t);
    ASSERT_EQ(RefreshList().Count(), 2);
    EXPECT_EQ(RefreshList()[0], &a);
    EXPECT_EQ(RefreshList()[1], &c);
}

TEST_F(CompileTest, DeletedInstrumentIsNeverReachedAgain)
{
    auto e = std::make_unique<TRecordingElement>(1, "#5");
    CompileInstruments(*t);
    e.reset();
    // Destruction alone must clear the list, before another pass runs, or the next frame would
    // follow a dangling pointer.
    EXPECT_EQ(t->Channel[5].TriggerList.Count(), 0);
    EXPECT_FALSE(DecodeFrame(*t, "#5F1;"));
    CompileInstruments(*t);
    EXPECT_EQ(RefreshList().Count(), 0);
}

TEST_F(CompileTest, RecompilingReplacesOldRegistrations)
{
    TRecordingElement e(1, "#5");
    CompileInstruments(*t);
    e.Source = "#6";
    CompileInstruments(*t);
    EXPECT_FALSE(t->Channel[5].TriggerList.Contains(&e));
    EXPECT_TRUE(t->Channel[6].TriggerList.Contains(&e));
}

} // namespace
