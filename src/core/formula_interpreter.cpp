#include "core/formula_interpreter.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/trace.h"

// Runs once per received number and dependent instrument: nothing here allocates, and no trace
// text is built unless the trace is on.

namespace {

// The NaN a division by zero gives, bit for bit.
const double divisionNaN = std::bit_cast<double>(uint64_t{0xFFF8000000000000});

QString number(double x)
{
    return QString::number(x, 'g', 15);
}

// Base to a whole exponent: the product of |e| factors by repeated squaring, and its reciprocal
// for a negative exponent.
double wholePower(double base, int64_t exponent)
{
    uint64_t n = exponent < 0 ? static_cast<uint64_t>(-exponent) : static_cast<uint64_t>(exponent);
    double product = 1.0;
    double factor = base;
    while (n != 0) {
        if (n & 1u)
            product *= factor;
        n >>= 1u;
        if (n != 0)
            factor *= factor;
    }
    return exponent < 0 ? 1.0 / product : product;
}

double power(double a, double e)
{
    if (e == 0.0)
        return 1.0;
    if (a == 0.0 && e > 0.0)
        return 0.0;
    const bool whole = std::isfinite(e) && std::trunc(e) == e;
    // Zero to a negative power has no value, like a division by zero.
    if (a == 0.0)
        return divisionNaN;
    if (whole && e >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        e <= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return wholePower(a, static_cast<int64_t>(e));
    // pow is exp(e * ln a) without the rounding error of the two steps; for a negative base it
    // also gets the sign of a whole exponent beyond 32 bits right.
    if (a > 0.0 || whole)
        return std::pow(a, e);
    // A negative base with a fractional exponent has no real result.
    return divisionNaN;
}

bool compare(int32_t code, double a, double b)
{
    switch (code) {
    case OperatorEqual:
        return a == b;
    case OperatorNotEqual:
        return a != b;
    case OperatorLess:
        return a < b;
    case OperatorLessEqual:
        return a <= b;
    case OperatorGreater:
        return a > b;
    default: // opGreaterEqual
        return a >= b;
    }
}

// The trace text of an operator with a rule, or nullptr for the reserved ones.
const char *operatorTrace(int32_t code)
{
    switch (code) {
    case OperatorAdd:
        return "Add ... ";
    case OperatorSub:
        return "Sub ... ";
    case OperatorMul:
        return "Mul ... ";
    case OperatorDiv:
        return "Div ... ";
    case OperatorPow:
        return "Power ... ";
    case OperatorEqual:
    case OperatorNotEqual:
    case OperatorLess:
    case OperatorLessEqual:
    case OperatorGreater:
    case OperatorGreaterEqual:
        return "Compare ... ";
    default:
        return nullptr;
    }
}

void applyOperator(int32_t code, PostfixStack &stack, bool trace)
{
    const char *traceText = operatorTrace(code);
    if (!traceText) {
        if (trace) {
            const OperatorEntry *op = operatorByCode(code);
            PTRACE << "Unknown Operator " << (op ? op->symbol : "?");
        }
        return;
    }
    if (trace)
        PTRACE << traceText;
    const double b = stack.pop();
    if (code == OperatorDiv && (b == 0.0 || std::isnan(b))) {
        // The dividend stays on the stack below the NaN.
        if (trace)
            PTRACE << "Runtime error: Divide by zero";
        stack.push(divisionNaN);
    } else {
        const double a = stack.pop();
        switch (code) {
        case OperatorAdd:
            stack.push(a + b);
            break;
        case OperatorSub:
            stack.push(a - b);
            break;
        case OperatorMul:
            stack.push(a * b);
            break;
        case OperatorDiv:
            stack.push(a / b);
            break;
        case OperatorPow:
            stack.push(power(a, b));
            break;
        default:
            stack.push(compare(code, a, b) ? 1.0 : 0.0);
            break;
        }
    }
    if (trace)
        PTRACE << "Done";
}

double channelAge(const Channel *channels, int32_t n, const FormulaTime &time)
{
    if (channels == nullptr || n < 0 || n >= ChannelCount)
        return 0.0;
    const Channel &channel = channels[n];
    const double since = channel.hasFrame ? channel.frameTime : time.waitStart;
    // A clock set back (a test clock, a frame stamped after now was read) gives no negative age.
    return std::max(time.now - since, 0.0);
}

void applyFunction(const FunctionToken &function, PostfixStack &stack, const Channel *channels,
                   const FormulaTime &time, bool trace)
{
    switch (function.m_funcCode) {
    case FunctionAbs:
        if (trace)
            PTRACE << "Abs ... ";
        stack.push(std::fabs(stack.pop()));
        break;
    case FunctionAge:
        if (trace)
            PTRACE << "Age ... ";
        // The channel's value stands in for its argument; the age replaces it.
        stack.pop();
        stack.push(channelAge(channels, function.m_channelNo, time));
        break;
    case FunctionMin:
    case FunctionMax: {
        const bool isMin = function.m_funcCode == FunctionMin;
        if (trace)
            PTRACE << (isMin ? "Min ... " : "Max ... ");
        double m = stack.pop();
        for (int32_t i = 1; i < function.m_argCount; ++i) {
            const double v = stack.pop();
            if (isMin ? m > v : m < v)
                m = v;
        }
        stack.push(m);
        break;
    }
    case FunctionPi:
        if (trace)
            PTRACE << "Pi ... ";
        stack.push(3.141592653589793);
        break;
    default: {
        if (trace) {
            const FunctionEntry *fn = functionByCode(function.m_funcCode);
            PTRACE << "Unknown Function " << (fn ? fn->name : "?");
        }
        return;
    }
    }
    if (trace)
        PTRACE << "Done";
}

} // namespace

void PostfixStack::push(double x)
{
    if (m_count == Capacity) {
        PTRACE << "Overflow of UPNStack, max 1000 Items";
        return;
    }
    m_items[m_count++] = x;
}

double PostfixStack::pop()
{
    if (m_count == 0) {
        PTRACE << "Cant perform pop operation from empty UPNstack!";
        return 0.0;
    }
    return m_items[--m_count];
}

bool readsAge(const PostfixList &postfix)
{
    for (const Token *token : postfix)
        if (token->m_tokenKind == TokenFunction &&
            static_cast<const FunctionToken *>(token)->m_funcCode == FunctionAge)
            return true;
    return false;
}

double FormulaInterpreter::interpret(const PostfixList &postfix, PostfixStack &stack,
                                     const Channel *channels)
{
    return interpret(postfix, stack, channels, FormulaTime{});
}

double FormulaInterpreter::interpret(const PostfixList &postfix, PostfixStack &stack,
                                     const Channel *channels, const FormulaTime &time)
{
    const bool trace = traceOn();
    if (trace)
        PTRACE << "## Interpreting";
    stack.clear();
    for (const Token *token : postfix) {
        switch (token->m_tokenKind) {
        case TokenInt: {
            const int32_t value = static_cast<const IntegerToken *>(token)->m_intValue;
            if (trace)
                PTRACE << "PUSH_Int..." << value;
            stack.push(static_cast<double>(value));
            break;
        }
        case TokenReal: {
            const double value = static_cast<const RealToken *>(token)->m_realValue;
            if (trace)
                PTRACE << "PUSH_Real..." << number(value);
            stack.push(value);
            break;
        }
        case TokenChannel: {
            const int32_t n = static_cast<const ChannelToken *>(token)->m_channelNo;
            if (trace)
                PTRACE << "Channel(" << n << ")...";
            // Channel 0 carries texts only; its number is always 0.
            const bool valid = channels != nullptr && n > 0 && n < ChannelCount;
            stack.push(valid ? channels[n].value : 0.0);
            break;
        }
        case TokenOperator:
            if (trace)
                PTRACE << "Operator...";
            applyOperator(static_cast<const OperatorToken *>(token)->m_opCode, stack, trace);
            break;
        case TokenFunction:
            if (trace)
                PTRACE << "Function...";
            applyFunction(*static_cast<const FunctionToken *>(token), stack, channels, time, trace);
            break;
        default: // a text literal: the parser never lets one through
            break;
        }
    }
    const double result = stack.pop();
    if (trace) {
        PTRACE << "Result = " << number(result);
        PTRACE << "## End Interpreting";
    }
    return result;
}
