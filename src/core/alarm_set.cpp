/*
 * Compiles alarm conditions with the formula lexer and parser and runs each alarm's state machine
 * on their results. AlarmSet::compile must follow a change of the definitions, as it fills the
 * per-channel reader lists through which channelChanged finds its alarms. evaluateAll goes through
 * all compiled alarms, which lets a delay run out without new data. Both lead to evaluate, which
 * asks conditionHolds and queues the events that takeEvents hands over.
 */
#include "core/alarm_set.h"

#include <QDateTime>

#include <chrono>
#include <cmath>

#include "core/conversions.h"
#include "core/formula_interpreter.h"
#include "core/formula_parser.h"

AlarmTime systemAlarmTime()
{
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::milliseconds>(steady).count(),
            QDateTime::currentMSecsSinceEpoch()};
}

// --- Alarm ---

void Alarm::setMessage(std::string_view text)
{
    m_message = cutUtf8(text, MessageMaxBytes);
}

void Alarm::setCondition(std::string_view text)
{
    m_condition = cutUtf8(text, ConditionMaxBytes);
}

void Alarm::setAlarmClass(int32_t value)
{
    // Any number other than that of Warning counts as Alarm, so an unknown class is treated as the
    // graver one.
    m_class = value == static_cast<int32_t>(AlarmClass::Warning) ? AlarmClass::Warning
                                                                 : AlarmClass::Alarm;
}

void Alarm::setDelay(double seconds)
{
    // NaN and infinities become 0 as well, and so do not reach the delay arithmetic in evaluate.
    m_delaySeconds = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

void Alarm::setHysteresis(double amount)
{
    // Exactly 0 means no hysteresis; conditionHolds tests for this value.
    m_hysteresis = std::isfinite(amount) && amount > 0.0 ? amount : 0.0;
}

bool Alarm::sameDefinition(const Alarm &other) const
{
    return m_message == other.m_message && m_condition == other.m_condition &&
           m_class == other.m_class && m_delaySeconds == other.m_delaySeconds &&
           m_hysteresis == other.m_hysteresis;
}

std::string Alarm::checkCondition(std::string_view condition)
{
    // A temporary alarm takes the same way through setCondition and compile as a real one, so the
    // answer applies to the text as it would be stored, cut to its maximum length.
    Alarm probe(0);
    probe.setCondition(condition);
    probe.compile();
    return probe.m_compileMessage;
}

void Alarm::compile()
{
    // An alarm can be compiled again, so the results of the last run are dropped first. The early
    // return on an error then leaves no old comparison or operands behind.
    m_postfix.clear();
    m_operands.clear();
    m_comparison = 0;
    m_readsAge = false;
    m_channels.clear();
    while (!m_tokens.empty())
        m_tokens.pop_back();
    m_compileMessage.clear();

    const LexResult lex = FormulaLexer::tokenise(m_condition, m_tokens, m_channels);
    m_compiled = lex.ok;
    const char *message = lex.error;
    if (lex.empty)
        message = "Leere Bedingung";
    if (m_compiled)
        m_compiled = FormulaParser::parse(m_tokens, m_postfix, message);
    if (!m_compiled) {
        m_postfix.clear();
        std::string text = message != nullptr ? message : "Fehler";
        // The lexer's texts end in ", " where the trace adds the source after them.
        while (!text.empty() && (text.back() == ' ' || text.back() == ','))
            text.pop_back();
        m_compileMessage = text;
        return;
    }
    m_readsAge = ::readsAge(m_postfix);
    // Postfix puts the outermost operation last: "a > b" becomes a, b, >, and m_operands keeps a,
    // b. When the last token is anything else, m_comparison stays 0 and the hysteresis has no
    // effect.
    const Token *last = m_postfix.back();
    if (last->m_tokenKind == TokenOperator) {
        const int32_t code = static_cast<const OperatorToken *>(last)->m_opCode;
        if (code == OperatorLess || code == OperatorLessEqual || code == OperatorGreater ||
            code == OperatorGreaterEqual) {
            m_comparison = code;
            m_operands.assign(m_postfix.begin(), m_postfix.end() - 1);
        }
    }
}

bool Alarm::conditionHolds(PostfixStack &stack, const Channel *channels,
                           const FormulaTime &time) const
{
    if (m_comparison == 0 || m_hysteresis == 0.0 || m_state != AlarmState::Active) {
        const double result = FormulaInterpreter::interpret(m_postfix, stack, channels, time);
        // A result without a value (a division by zero) raises nothing.
        return !std::isnan(result) && result != 0.0;
    }
    // Both operands stay on the stack: the right one is returned, the left one below it.
    const double right = FormulaInterpreter::interpret(m_operands, stack, channels, time);
    // One value left is the left operand; with any other count, 0 is compared instead.
    const double left = stack.m_count == 1 ? stack.m_items[0] : 0.0;
    // With the condition "a > 80" and a hysteresis of 5, the alarm needs more than 80 to come but
    // then holds down to just above 75 and goes at 75. A NaN operand makes each of these
    // comparisons false, so the alarm goes.
    switch (m_comparison) {
    case OperatorGreater:
        return left > right - m_hysteresis;
    case OperatorGreaterEqual:
        return left >= right - m_hysteresis;
    case OperatorLess:
        return left < right + m_hysteresis;
    default: // OperatorLessEqual
        return left <= right + m_hysteresis;
    }
}

// --- AlarmSet ---

AlarmSet::AlarmSet() : m_clock(systemAlarmTime) {}

AlarmSet::~AlarmSet() = default;

Alarm *AlarmSet::find(int id) const
{
    for (const auto &alarm : m_alarms)
        if (alarm->id() == id)
            return alarm.get();
    return nullptr;
}

Alarm &AlarmSet::add()
{
    m_alarms.push_back(std::make_unique<Alarm>(m_nextId++));
    return *m_alarms.back();
}

void AlarmSet::clear()
{
    // The readers point into m_alarms and must not outlive it. Events still waiting are dropped
    // and active alarms leave no went event. m_nextId is left alone, so that an id still held
    // elsewhere does not match a later alarm.
    for (auto &readers : m_readers)
        readers.clear();
    m_alarms.clear();
    m_events.clear();
    m_soundEnabled = true;
    m_desktopNoticeEnabled = true;
}

void AlarmSet::replaceDefinitions(const std::vector<const Alarm *> &definitions)
{
    // Read once, so that all went events of this replacement carry the same time.
    const AlarmTime now = m_clock();
    std::vector<std::unique_ptr<Alarm>> next;
    next.reserve(definitions.size());
    for (const Alarm *definition : definitions) {
        std::unique_ptr<Alarm> kept;
        // Moving an alarm out leaves a null pointer in m_alarms, which the tests for old skip here
        // and below. If two definitions share an id, the first takes the alarm and the second gets
        // a new one.
        for (auto &old : m_alarms)
            if (old && old->id() == definition->id() && old->sameDefinition(*definition))
                kept = std::move(old);
        if (!kept) {
            // A changed definition gets a new id and starts inactive and not compiled, so evaluate
            // passes over it until the next compile.
            kept = std::make_unique<Alarm>(m_nextId++);
            kept->setMessage(definition->getMessage());
            kept->setCondition(definition->getCondition());
            kept->setAlarmClass(definition->getAlarmClass());
            kept->setDelay(definition->getDelay());
            kept->setHysteresis(definition->getHysteresis());
        }
        next.push_back(std::move(kept));
    }
    // What was active and is not kept goes.
    for (const auto &old : m_alarms)
        if (old && old->m_state == AlarmState::Active)
            pushEvent(*old, AlarmEvent::Kind::Went, now.wallMs);
    // The assignment below destroys the alarms that were not kept, and these pointers would
    // dangle. Kept alarms are not reached by channelChanged either until compile fills the lists
    // again.
    for (auto &readers : m_readers)
        readers.clear();
    m_alarms = std::move(next);
}

void AlarmSet::compile()
{
    for (auto &readers : m_readers)
        readers.clear();
    m_readsAge = false;
    // The state of an alarm that compiles is left alone, so compiling again raises no second came
    // for an active one.
    for (const auto &alarm : m_alarms) {
        alarm->compile();
        m_readsAge = m_readsAge || alarm->m_readsAge;
        if (!alarm->m_compiled) {
            // A condition that does not compile never fires; one that was active goes.
            if (alarm->m_state == AlarmState::Active)
                pushEvent(*alarm, AlarmEvent::Kind::Went, m_clock().wallMs);
            alarm->m_state = AlarmState::Inactive;
            continue;
        }
        for (int32_t n : alarm->m_channels) {
            // These numbers have no usable reader list, and channelChanged turns them away too.
            if (n <= 0 || n >= ChannelCount)
                continue;
            std::vector<Alarm *> &readers = m_readers[static_cast<std::size_t>(n)];
            // Alarms are entered one after the other, so a repeated channel shows in the last
            // entry: an alarm reading channels 3, 7, 3 is entered once in list 3 and once in list
            // 7.
            if (readers.empty() || readers.back() != alarm.get())
                readers.push_back(alarm.get());
        }
    }
}

void AlarmSet::channelChanged(int channel, const Channel *channels, PostfixStack &stack,
                              const FormulaTime &time)
{
    if (channel <= 0 || channel >= ChannelCount)
        return;
    const std::vector<Alarm *> &readers = m_readers[static_cast<std::size_t>(channel)];
    if (readers.empty())
        return;
    AlarmTime now;
    bool haveNow = false;
    for (Alarm *alarm : readers)
        evaluate(*alarm, channels, stack, time, now, haveNow);
}

void AlarmSet::evaluateAll(const Channel *channels, PostfixStack &stack, const FormulaTime &time)
{
    AlarmTime now;
    bool haveNow = false;
    for (const auto &alarm : m_alarms)
        if (alarm->m_compiled)
            evaluate(*alarm, channels, stack, time, now, haveNow);
}

std::vector<AlarmEvent> AlarmSet::takeEvents()
{
    std::vector<AlarmEvent> events;
    // The swap leaves m_events empty, so each event is handed out once.
    events.swap(m_events);
    return events;
}

void AlarmSet::setClock(AlarmClock clock)
{
    // Calling an empty function would throw, so an empty clock selects the system clock.
    m_clock = clock ? std::move(clock) : AlarmClock(systemAlarmTime);
}

void AlarmSet::evaluate(Alarm &alarm, const Channel *channels, PostfixStack &stack,
                        const FormulaTime &time, AlarmTime &now, bool &haveNow)
{
    if (!alarm.m_compiled)
        return;
    // Judged before the switch changes the state, because conditionHolds applies the hysteresis
    // according to the state as it stands.
    const bool holds = alarm.conditionHolds(stack, channels, time);
    // The clock is read only where a state needs it, and once per pass.
    const auto clock = [&]() -> const AlarmTime & {
        if (!haveNow) {
            now = m_clock();
            haveNow = true;
        }
        return now;
    };
    switch (alarm.m_state) {
    case AlarmState::Inactive:
        if (!holds)
            return;
        if (alarm.m_delaySeconds <= 0.0) {
            alarm.m_state = AlarmState::Active;
            pushEvent(alarm, AlarmEvent::Kind::Came, clock().wallMs);
        } else {
            alarm.m_state = AlarmState::Pending;
            alarm.m_pendingSinceMs = clock().steadyMs;
        }
        return;
    case AlarmState::Pending: {
        // One evaluation in which the condition fails ends the wait, and the delay starts from
        // nothing next time. No event is queued, as the alarm never came.
        if (!holds) {
            alarm.m_state = AlarmState::Inactive;
            return;
        }
        // A condition pending since steady time 10000 with a delay of 2.5 seconds is due at 12500.
        // If the next pass runs at 12700, the came event carries the wall time less 200 ms.
        const auto delayMs = static_cast<int64_t>(std::llround(alarm.m_delaySeconds * 1000.0));
        const int64_t dueMs = alarm.m_pendingSinceMs + delayMs;
        const AlarmTime &t = clock();
        if (t.steadyMs < dueMs)
            return;
        alarm.m_state = AlarmState::Active;
        // Seen late by a refresh pass, it still came when its delay was over.
        pushEvent(alarm, AlarmEvent::Kind::Came, t.wallMs - (t.steadyMs - dueMs));
        return;
    }
    case AlarmState::Active:
        // Going has no delay: the first evaluation in which the condition fails ends the alarm.
        if (!holds) {
            alarm.m_state = AlarmState::Inactive;
            pushEvent(alarm, AlarmEvent::Kind::Went, clock().wallMs);
        }
        return;
    }
}

void AlarmSet::pushEvent(const Alarm &alarm, AlarmEvent::Kind kind, int64_t wallMs)
{
    m_events.push_back({alarm.id(), kind, wallMs});
}

AlarmSet &alarmSet()
{
    static AlarmSet set;
    return set;
}
