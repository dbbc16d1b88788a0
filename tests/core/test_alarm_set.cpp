/*
 * Tests alarms from the condition text to the list the operator sees. In the first part addAlarm
 * defines an alarm, compileInstruments makes its condition ready, and then frames and timer passes
 * at set times let the protocol core send came and went events to the fixture. Compiling has to
 * come before the frames. The list tests need no core: they pass hand-made events to an AlarmList
 * and compare its lines and the changes it reports. Time moves only when a test moves it, so
 * delays and ages are exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/alarm_list.h"
#include "core/alarm_set.h"
#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "test_instruments.h"

namespace {

// Offset between the test's clock and the wall time. An event stamped with the wrong one of the
// two shows up in the text: a wall time of WallStart + 2000 is printed as 2000.
constexpr int64_t WallStart = 1'700'000'000'000;

// The protocol core with alarms, a clock the test moves and a sink that keeps what arrives.
class AlarmFixture : public ::testing::Test, public AlarmEventSink
{
protected:
    // The clock reads m_nowMs anew at each call, so a test moves time simply by assigning to it.
    AlarmFixture()
    {
        m_alarms.setClock([this] { return AlarmTime{m_nowMs, WallStart + m_nowMs}; });
        m_core->setAlarms(&m_alarms, this);
    }
    // The core outlives m_alarms, which is declared after it and so destroyed first. Detaching
    // here keeps the core from holding pointers to an alarm set and a sink that are gone.
    ~AlarmFixture() override { m_core->setAlarms(nullptr, nullptr); }

    // Events add up over all passes until a test clears them.
    void alarmEvents(const std::vector<AlarmEvent> &events) override
    {
        m_events.insert(m_events.end(), events.begin(), events.end());
    }

    // The delay is in seconds, so 2 lasts 2000 ms; the hysteresis is in the unit of the compared
    // value. The alarm cannot fire until compileInstruments has run. The reference is of use only
    // while the alarm stays in m_alarms.
    Alarm &addAlarm(const std::string &condition, double delay = 0.0, double hysteresis = 0.0)
    {
        Alarm &a = m_alarms.add();
        a.setMessage("Druck zu hoch");
        a.setCondition(condition);
        a.setDelay(delay);
        a.setHysteresis(hysteresis);
        return a;
    }

    // A frame at a time: the clock moves there, the frame is decoded, a refresh pass follows.
    void frameAt(int64_t ms, const std::string &frame)
    {
        // The clock moves first, so what this frame triggers is stamped with its own time.
        m_nowMs = ms;
        decodeFrame(*m_core, frame);
        m_core->refreshAlarms();
    }
    // A pass without a frame stands for the timer: it lets a delay or an age run out while nothing
    // is received.
    void passAt(int64_t ms)
    {
        m_nowMs = ms;
        m_core->refreshAlarms();
    }

    // "k@1000 g@2000": came and went with their times since the start.
    std::string eventText() const
    {
        std::string text;
        for (const AlarmEvent &e : m_events) {
            if (!text.empty())
                text += ' ';
            text += e.kind == AlarmEvent::Kind::Came ? "k@" : "g@";
            text += std::to_string(e.wallMs - WallStart);
        }
        return text;
    }

    std::unique_ptr<ProtocolCore> m_core = std::make_unique<ProtocolCore>();
    AlarmSet m_alarms;
    std::vector<AlarmEvent> m_events;
    int64_t m_nowMs = 0;
};

// A step of a timed sequence: a frame (or a pass of the timer alone when empty) at a time.
struct Step
{
    // Counted from the start of the sequence, not from the step before.
    int64_t ms;
    // An empty text selects passAt, any other frameAt; null is not allowed, as the first character
    // is read.
    const char *frame;
};

struct SequenceCase
{
    const char *name;
    const char *condition;
    double delay;
    double hysteresis;
    std::vector<Step> steps;
    // Expected in the form of eventText; an empty text means that the alarm never came.
    const char *events;
    AlarmState finalState;
};

class AlarmSequenceTest : public AlarmFixture
{
};

// A delayed alarm is stamped with the moment its delay ran out, not with the pass that noticed it:
// true from 0 with 2 s of delay, seen at 2400, gives k@2000. A value that falls back starts the
// delay again: 70 at 1500 ends the first wait, 90 at 1900 begins a new one, and at 3000 only 1.1 s
// have passed, so the alarm is still pending.
TEST_F(AlarmSequenceTest, ConditionsWithDelayAndHysteresisAgainstTimedFrames)
{
    // While an alarm is active, hysteresis moves the limit and keeps the comparison. "#1 > 80"
    // with 5 acts as "#1 > 75", so 75.5 holds and 75 ends it; "#1 <= 10" with 2 acts as "#1 <=
    // 12", so 12 holds and 12.5 ends it. In the division case channel 2 is still 0 at first, so 5
    // / 0 does not hold; 5 / 1 does at 100, and 0 / 1 ends it at 200. For two channels, 20 - 0 is
    // above 10 and 20 - 15 is not.
    const SequenceCase cases[] = {
        {"comes and goes at once without delay",
         "#1 > 80",
         0,
         0,
         {{0, "#1F81;"}, {500, "#1F80;"}},
         "k@0 g@500",
         AlarmState::Inactive},
        {"a delay makes it come once the condition held that long, seen by the timer",
         "#1 > 80",
         2,
         0,
         {{0, "#1F81;"}, {1000, ""}, {1999, ""}, {2400, ""}},
         "k@2000",
         AlarmState::Active},
        {"a delay that is not held out raises nothing",
         "#1 > 80",
         2,
         0,
         {{0, "#1F81;"}, {1500, "#1F70;"}, {1900, "#1F90;"}, {3000, ""}},
         "",
         AlarmState::Pending},
        {"hysteresis holds the alarm until the value is that far back",
         "#1 > 80",
         0,
         5,
         {{0, "#1F81;"}, {100, "#1F78;"}, {200, "#1F75,5;"}, {300, "#1F75;"}},
         "k@0 g@300",
         AlarmState::Inactive},
        {"hysteresis below a lower limit",
         "#1 <= 10",
         0,
         2,
         {{0, "#1F10;"}, {100, "#1F12;"}, {200, "#1F12,5;"}},
         "k@0 g@200",
         AlarmState::Inactive},
        {"a flapping value without hysteresis comes and goes each time",
         "#1 > 80",
         0,
         0,
         {{0, "#1F81;"}, {10, "#1F79;"}, {20, "#1F81;"}, {30, "#1F79;"}},
         "k@0 g@10 k@20 g@30",
         AlarmState::Inactive},
        {"the same flapping with hysteresis comes once",
         "#1 > 80",
         0,
         5,
         {{0, "#1F81;"}, {10, "#1F79;"}, {20, "#1F81;"}, {30, "#1F79;"}},
         "k@0",
         AlarmState::Active},
        {"the same flapping with a delay never comes",
         "#1 > 80",
         0.5,
         0,
         {{0, "#1F81;"}, {10, "#1F79;"}, {400, "#1F81;"}, {600, "#1F79;"}, {2000, ""}},
         "",
         AlarmState::Inactive},
        {"hysteresis has no meaning for an equality and is left out",
         "#1 == 3",
         0,
         5,
         {{0, "#1F3;"}, {100, "#1F4;"}},
         "k@0 g@100",
         AlarmState::Inactive},
        {"any value but 0 holds; a division by zero does not",
         "#1 / #2",
         0,
         0,
         {{0, "#1F5;"}, {100, "#2F1;"}, {200, "#1F0;"}},
         "k@100 g@200",
         AlarmState::Inactive},
        {"a condition over two channels follows both",
         "#1 - #2 > 10",
         0,
         0,
         {{0, "#1F20;"}, {100, "#2F15;"}},
         "k@0 g@100",
         AlarmState::Inactive},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so alarms, events and channel values are all reset;
        // otherwise a value from the case before could already fulfil the next condition.
        m_alarms.clear();
        m_events.clear();
        m_core->initChannels();
        const Alarm &alarm = addAlarm(c.condition, c.delay, c.hysteresis);
        // Compiled after the alarm is added and before the first frame, since only a compiled
        // condition is evaluated.
        compileInstruments(*m_core);
        ASSERT_TRUE(alarm.compiled()) << alarm.compileMessage();
        for (const Step &step : c.steps) {
            if (*step.frame)
                frameAt(step.ms, step.frame);
            else
                passAt(step.ms);
        }
        EXPECT_EQ(eventText(), c.events);
        EXPECT_EQ(alarm.state(), c.finalState);
    }
}

// The reason is expected twice: on the alarm after compiling, and from checkCondition, which needs
// neither an alarm nor a core and can therefore test a text before it is used.
TEST_F(AlarmFixture, ConditionThatDoesNotCompileIsMarkedWithTheReasonAndNeverFires)
{
    const struct
    {
        const char *condition;
        const char *reason;
    } cases[] = {
        {"#1 >", "Parser: Statement incomplete"},
        {"(#1 > 2", "Closing bracket expected"},
        {"#1000 > 1", "Lexer: Highest allowed Channel number #999"},
        {"#1 > 1.2.3", "Lexer: Number with more than one decimal point"},
        {"   ", "Leere Bedingung"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        m_alarms.clear();
        const Alarm &alarm = addAlarm(c.condition);
        compileInstruments(*m_core);
        EXPECT_FALSE(alarm.compiled());
        EXPECT_EQ(alarm.compileMessage(), c.reason);
        EXPECT_EQ(Alarm::checkCondition(c.condition), c.reason);
        // The values 5, 6 and 7 lie above the limits 1 and 2 in these texts, so a broken condition
        // that was evaluated after all would raise an alarm.
        for (int n = 0; n < 3; ++n)
            frameAt(n * 100, "#1F" + std::to_string(5 + n) + ";");
        EXPECT_EQ(alarm.state(), AlarmState::Inactive);
    }
    // The events are not cleared between the cases, so this covers all of them.
    EXPECT_EQ(eventText(), "");
    // An empty result means that the condition is valid; function arguments are separated by
    // semicolons.
    EXPECT_EQ(Alarm::checkCondition("max(#1;#2) >= 3"), "");
}

// An alarm that can no longer be evaluated must not stay active for ever. The compile at 100
// fails, and the refresh that follows reports it as gone at that time.
TEST_F(AlarmFixture, AnActiveAlarmWhoseConditionStopsCompilingGoes)
{
    Alarm &alarm = addAlarm("#1 > 1");
    compileInstruments(*m_core);
    frameAt(0, "#1F2;");
    alarm.setCondition("#1 >");
    m_nowMs = 100;
    compileInstruments(*m_core);
    m_core->refreshAlarms();
    EXPECT_EQ(eventText(), "k@0 g@100");
}

// Replacing the definitions sorts the alarms into three groups: the same id with the same content
// keeps its state, the same id with new content becomes a new alarm, and an id missing from the
// new list is removed. The last two must still send a went event, or their lines would stay active
// in the alarm list.
TEST_F(AlarmFixture, NewDefinitionsKeepTheStateOfUnchangedAlarmsAndEndTheOthers)
{
    Alarm &kept = addAlarm("#1 > 1");
    Alarm &changed = addAlarm("#2 > 1");
    Alarm &removed = addAlarm("#3 > 1");
    compileInstruments(*m_core);
    frameAt(0, "#1F5;");
    frameAt(0, "#2F5;");
    frameAt(0, "#3F5;");
    ASSERT_EQ(eventText(), "k@0 k@0 k@0");
    // The ids are copied now because the references must not be used once the definitions have
    // been replaced.
    const int keptId = kept.id();
    const int changedId = changed.id();
    const int removedId = removed.id();

    // A copy carries the id of its original, which is how the set can tell an edited alarm from a
    // new one.
    Alarm keptCopy(keptId);
    keptCopy.setMessage(kept.getMessage());
    keptCopy.setCondition(kept.getCondition());
    Alarm changedCopy(changedId);
    changedCopy.setMessage(changed.getMessage());
    changedCopy.setCondition("#2 > 10");
    // Drops the three came events, so only what the replacement causes is compared below.
    m_events.clear();
    m_nowMs = 50;
    m_alarms.replaceDefinitions({&keptCopy, &changedCopy});
    compileInstruments(*m_core);
    m_core->refreshAlarms();

    ASSERT_EQ(m_alarms.count(), 2);
    EXPECT_EQ(m_alarms[0].id(), keptId);
    // Staying active without a second came event means that the replacement goes unnoticed for
    // this alarm.
    EXPECT_EQ(m_alarms[0].state(), AlarmState::Active);
    // The changed alarm gets a new id, so its old line ends under the old id and a later came
    // cannot be mixed up with it. It starts inactive because channel 2 holds 5, which is not above
    // 10.
    EXPECT_NE(m_alarms[1].id(), changedId);
    EXPECT_EQ(m_alarms[1].getCondition(), "#2 > 10");
    EXPECT_EQ(m_alarms[1].state(), AlarmState::Inactive);
    std::vector<int> wentIds;
    for (const AlarmEvent &e : m_events) {
        EXPECT_EQ(e.kind, AlarmEvent::Kind::Went);
        wentIds.push_back(e.alarmId);
    }
    // The events carry the old ids in the old order of the alarms; the kept alarm sends none.
    EXPECT_EQ(wentIds, (std::vector<int>{changedId, removedId}));
}

// --- the list ---

struct ListStep
{
    // For q the alarm field holds the index of a line instead of an alarm id, and for a it is not
    // used.
    char what; // k came, g went, q acknowledge line 0, a acknowledge all
    int alarm;
};

struct ListCase
{
    const char *name;
    std::vector<ListStep> steps;
    // The lines, newest first: alarm, active, acknowledged, count.
    std::vector<std::tuple<int, bool, bool, int>> rows;
    // Lines still waiting for acknowledgement, whether their alarm is active or already gone.
    int unacknowledged;
    // Changes with fresh came in the order they were made: k, K (fresh), g, q.
    const char *changes;
};

// A line leaves the list only when its alarm has gone and it has been acknowledged, in either
// order. A came is fresh when it opens a new line; when the alarm is still listed it only raises
// the count, so a flapping alarm does not sound again and again.
TEST(AlarmListTest, CameWentAcknowledgedSequences)
{
    AlarmSet alarms;
    for (int i = 0; i < 3; ++i) {
        Alarm &a = alarms.add();
        a.setMessage("Meldung " + std::to_string(a.id()));
    }
    // The set hands out the ids, so the table takes them from there instead of assuming values.
    const int a = alarms[0].id();
    const int b = alarms[1].id();
    // In the case with two alarms, a comes, b comes above it, and a goes and comes again: its line
    // moves back to the top with count 2. In "acknowledge all" both lines report a q, but only a
    // has gone, so its line disappears while b stays as acknowledged.
    const ListCase cases[] = {
        {"came: a line, unacknowledged", {{'k', a}}, {{a, true, false, 1}}, 1, "K"},
        {"acknowledged before it went: the line stays until it goes",
         {{'k', a}, {'q', 0}},
         {{a, true, true, 1}},
         0,
         "K q"},
        {"acknowledged, then went: the line goes", {{'k', a}, {'q', 0}, {'g', a}}, {}, 0, "K q g"},
        {"went before it was acknowledged: the line stays",
         {{'k', a}, {'g', a}},
         {{a, false, false, 1}},
         1,
         "K g"},
        {"went, then acknowledged: the line goes", {{'k', a}, {'g', a}, {'q', 0}}, {}, 0, "K g q"},
        {"coming again while listed counts on the same line without a new sound",
         {{'k', a}, {'g', a}, {'k', a}, {'g', a}, {'k', a}},
         {{a, true, false, 3}},
         1,
         "K g k g k"},
        {"coming again after acknowledged and gone opens a new line and sounds again",
         {{'k', a}, {'q', 0}, {'g', a}, {'k', a}},
         {{a, true, false, 1}},
         1,
         "K q g K"},
        {"newest first; the one that came again moves up",
         {{'k', a}, {'k', b}, {'g', a}, {'k', a}},
         {{a, true, false, 2}, {b, true, false, 1}},
         2,
         "K K g k"},
        {"acknowledge all: gone lines go, active ones stay acknowledged",
         {{'k', a}, {'k', b}, {'g', a}, {'a', 0}},
         {{b, true, true, 1}},
         0,
         "K K g q q"},
        {"acknowledging an acknowledged line changes nothing",
         {{'k', a}, {'q', 0}, {'q', 0}},
         {{a, true, true, 1}},
         0,
         "K q"},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        AlarmList list;
        std::string changes;
        int64_t t = 0;
        for (const ListStep &step : c.steps) {
            std::vector<AlarmChange> made;
            // Each step has its own time, one later than the step before.
            ++t;
            // One event per call, so the changes appear in the order of the steps.
            if (step.what == 'k' || step.what == 'g')
                made = list.apply(
                    {{step.alarm,
                      step.what == 'k' ? AlarmEvent::Kind::Came : AlarmEvent::Kind::Went, t}},
                    alarms);
            else if (step.what == 'q')
                made = list.acknowledge(step.alarm, t);
            else
                made = list.acknowledgeAll(t);
            // Acknowledging a line a second time returns no change, so nothing is added to the
            // text for it.
            for (const AlarmChange &m : made) {
                if (!changes.empty())
                    changes += ' ';
                changes += m.kind == AlarmChange::Kind::Came   ? (m.fresh ? "K" : "k")
                           : m.kind == AlarmChange::Kind::Went ? "g"
                                                               : "q";
            }
        }
        std::vector<std::tuple<int, bool, bool, int>> rows;
        for (const AlarmRow &r : list.rows())
            rows.emplace_back(r.alarmId, r.active, r.acknowledged, r.count);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list.unacknowledgedCount(), c.unacknowledged);
        EXPECT_EQ(changes, c.changes);
    }
}

// A line has to carry its own copy of message and class, because it can outlive the alarm it came
// from.
TEST(AlarmListTest, LinesKeepTimesAndTextOfTheirAlarm)
{
    AlarmSet alarms;
    Alarm &a = alarms.add();
    a.setMessage("Pumpe steht");
    a.setAlarmClass(static_cast<int32_t>(AlarmClass::Warning));
    AlarmList list;
    // Both events arrive in one call and end in a single line that has the times of coming and
    // going.
    list.apply({{a.id(), AlarmEvent::Kind::Came, 1000}, {a.id(), AlarmEvent::Kind::Went, 2500}},
               alarms);
    // Copied before the set is cleared, since the reference is no longer valid afterwards.
    const int id = a.id();
    // The alarm may be gone from the project while its line still waits for acknowledgement.
    alarms.clear();
    ASSERT_EQ(list.rows().size(), 1u);
    const AlarmRow &row = list.rows()[0];
    EXPECT_EQ(row.alarmId, id);
    EXPECT_EQ(row.message, "Pumpe steht");
    EXPECT_EQ(row.alarmClass, AlarmClass::Warning);
    EXPECT_EQ(row.cameMs, 1000);
    EXPECT_EQ(row.wentMs, 2500);
    // The alarm has already gone, so acknowledging removes the line. The change still carries the
    // message, now from the line alone, and the time of the acknowledgement.
    const std::vector<AlarmChange> acknowledged = list.acknowledge(0, 3000);
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_EQ(acknowledged[0].message, "Pumpe steht");
    EXPECT_EQ(acknowledged[0].wallMs, 3000);
    EXPECT_TRUE(list.rows().empty());
}

} // namespace

namespace {
// The core is given a plain function as its clock, which cannot capture a test's members, so the
// time is kept in a variable outside the fixture. It counts seconds, while the alarm clock counts
// milliseconds.
double coreSeconds = 0.0;
double coreClock()
{
    return coreSeconds;
}
} // namespace

// "No data from the pump for 10 s": the age of a channel comes with time alone and goes with
// the channel's next frame.
TEST_F(AlarmFixture, AgeOfAChannelRaisesAnAlarmWithTimeAloneAndTheNextFrameEndsIt)
{
    // The variable outlives a single test, so it is set back before the core starts to read it.
    coreSeconds = 0.0;
    m_core->setClock(&coreClock);
    addAlarm("age(#12) > 10");
    compileInstruments(*m_core);
    // Sets the core's clock and hands the time on for the alarm clock, so both agree. As an
    // argument it runs before the body of frameAt or passAt, so the core already has the new time
    // when the frame is decoded.
    const auto at = [&](int64_t ms) {
        coreSeconds = double(ms) / 1000.0;
        return ms;
    };
    frameAt(at(1000), "#12F1;");
    // The frame came at 1000, so the age is 8 s here and 10.5 s at 11500. Without a delay the
    // event carries the time of the pass that found the age above 10, not 11000, when the limit
    // was reached. The frame at 12000 sets the age back, and the alarm goes.
    passAt(at(9000));
    EXPECT_EQ(eventText(), "");
    passAt(at(11500));
    EXPECT_EQ(eventText(), "k@11500");
    frameAt(at(12000), "#12F1;");
    EXPECT_EQ(eventText(), "k@11500 g@12000");
    // Takes the test's clock out of the core again once the sequence is over.
    m_core->setClock(nullptr);
}
