#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.h"
#include "core/formula_interpreter.h"
#include "core/formula_lexer.h"
#include "core/lists.h"
#include "core/section_object.h"

class PostfixStack;

// How grave an alarm is; the project file stores the number.
enum class AlarmClass : int32_t { Warning = 0, Alarm = 1 };

// Where an alarm's condition stands: not holding, holding but not yet for its delay, or come.
enum class AlarmState { Inactive, Pending, Active };

// The two clocks an alarm needs: a monotonic one for delays and the wall clock for the times
// that are shown and logged, both in milliseconds.
struct AlarmTime
{
    int64_t steadyMs = 0;
    int64_t wallMs = 0;
};
using AlarmClock = std::function<AlarmTime()>;
AlarmTime systemAlarmTime();

// A state change of one alarm, as the refresh pass hands it to the GUI.
struct AlarmEvent
{
    enum class Kind { Came, Went };
    int alarmId = 0;
    Kind kind = Kind::Came;
    int64_t wallMs = 0;
};

// One alarm: its settings (message, condition, class, delay, hysteresis), the compiled
// condition and the state machine inactive → pending → active → inactive.
//
// The settings belong to the GUI thread; the compiled form is written by the compile pass and
// the state by evaluation, both under the decode lock.
class Alarm : public SectionObject
{
public:
    static constexpr std::size_t MessageMaxBytes = 255;
    static constexpr std::size_t ConditionMaxBytes = 255;

    explicit Alarm(int id) : m_id(id) {}
    int id() const { return m_id; }

    const std::string &getMessage() const { return m_message; }
    void setMessage(std::string_view text);
    const std::string &getCondition() const { return m_condition; }
    void setCondition(std::string_view text);
    int32_t getAlarmClass() const { return static_cast<int32_t>(m_class); }
    void setAlarmClass(int32_t value);
    AlarmClass alarmClass() const { return m_class; }
    // Seconds the condition must hold before the alarm comes; negative values count as 0.
    double getDelay() const { return m_delaySeconds; }
    void setDelay(double seconds);
    // How far a compared value must fall back behind its limit before the alarm goes; only
    // for a condition that is one comparison with <, <=, > or >=.
    double getHysteresis() const { return m_hysteresis; }
    void setHysteresis(double amount);

    // Why a condition would not compile (the lexer's or parser's text); empty when it would.
    static std::string checkCondition(std::string_view condition);

    // Whether the definition is the same as other's (the id and the state aside).
    bool sameDefinition(const Alarm &other) const;

    // Compiled form; valid after compile().
    bool compiled() const { return m_compiled; }
    // The lexer's or parser's reason when the condition did not compile; empty otherwise.
    const std::string &compileMessage() const { return m_compileMessage; }
    const IntList &channels() const { return m_channels; }
    const PostfixList &postfix() const { return m_postfix; }
    // Whether the condition reads the age of a channel, and so changes with time alone.
    bool readsAge() const { return m_readsAge; }
    AlarmState state() const { return m_state; }

private:
    friend class AlarmSet;

    void compile();
    // Whether the condition holds now; hysteresis widens it while the alarm is active.
    bool conditionHolds(PostfixStack &stack, const Channel *channels,
                        const FormulaTime &time) const;

    int m_id;
    std::string m_message;
    std::string m_condition;
    AlarmClass m_class = AlarmClass::Alarm;
    double m_delaySeconds = 0.0;
    double m_hysteresis = 0.0;

    TokenList m_tokens;
    PostfixList m_postfix;
    // The condition without its final comparison, which leaves both operands on the stack.
    PostfixList m_operands;
    int32_t m_comparison = 0;
    IntList m_channels;
    bool m_compiled = false;
    bool m_readsAge = false;
    std::string m_compileMessage;

    AlarmState m_state = AlarmState::Inactive;
    int64_t m_pendingSinceMs = 0;
};

// The project's alarms with what they need to be evaluated where formulas are: a list per
// channel of the alarms that read it, and the events of state changes since the last refresh
// pass. Also holds the project-wide switches for sound and desktop notice.
//
// Threads: the list itself (add, remove, settings) changes on the GUI thread while no frame is
// decoded (disconnected, or under the decode lock). compile, channelChanged, evaluateAll and
// takeEvents run under the decode lock; channelChanged on a receive thread.
class AlarmSet : public SectionObject
{
public:
    AlarmSet();
    ~AlarmSet() override;
    AlarmSet(const AlarmSet &) = delete;
    AlarmSet &operator=(const AlarmSet &) = delete;

    int count() const { return static_cast<int>(m_alarms.size()); }
    Alarm &operator[](int i) const { return *m_alarms[static_cast<std::size_t>(i)]; }
    Alarm *find(int id) const;
    // A new alarm with default settings at the end of the list.
    Alarm &add();
    void clear();
    // Takes the definitions of the given alarms in their order: an alarm whose id and
    // definition are unchanged keeps its state; one that is gone or changed while active
    // leaves a went event behind.
    void replaceDefinitions(const std::vector<const Alarm *> &definitions);

    // Project-wide switches, saved with the alarms.
    bool getSoundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool on) { m_soundEnabled = on; }
    bool getDesktopNoticeEnabled() const { return m_desktopNoticeEnabled; }
    void setDesktopNoticeEnabled(bool on) { m_desktopNoticeEnabled = on; }

    // Under the decode lock.
    void compile();
    // Whether any condition reads the age of a channel; only then is time needed.
    bool readsAge() const { return m_readsAge; }
    void channelChanged(int channel, const Channel *channels, PostfixStack &stack,
                        const FormulaTime &time = {});
    void evaluateAll(const Channel *channels, PostfixStack &stack, const FormulaTime &time = {});
    std::vector<AlarmEvent> takeEvents();

    // Tests drive time with their own clock.
    void setClock(AlarmClock clock);

private:
    void evaluate(Alarm &alarm, const Channel *channels, PostfixStack &stack,
                  const FormulaTime &time, AlarmTime &now, bool &haveNow);
    void pushEvent(const Alarm &alarm, AlarmEvent::Kind kind, int64_t wallMs);

    std::vector<std::unique_ptr<Alarm>> m_alarms;
    std::array<std::vector<Alarm *>, ChannelCount> m_readers;
    std::vector<AlarmEvent> m_events;
    AlarmClock m_clock;
    int m_nextId = 1;
    bool m_readsAge = false;
    bool m_soundEnabled = true;
    bool m_desktopNoticeEnabled = true;
};

// The application's alarms (like the element list, one for the program).
AlarmSet &alarmSet();
