#include "expr/UInterpreter.h"

#include <QString>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/uTrace.h"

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
    case opEqual:
        return a == b;
    case opNotEqual:
        return a != b;
    case opLess:
        return a < b;
    case opLessEqual:
        return a <= b;
    case opGreater:
        return a > b;
    default: // opGreaterEqual
        return a >= b;
    }
}

// The trace text of an operator with a rule, or nullptr for the reserved ones.
const char *operatorTrace(int32_t code)
{
    switch (code) {
    case opAdd:
        return "Add ... ";
    case opSub:
        return "Sub ... ";
    case opMul:
        return "Mul ... ";
    case opDiv:
        return "Div ... ";
    case opPow:
        return "Power ... ";
    case opEqual:
    case opNotEqual:
    case opLess:
    case opLessEqual:
    case opGreater:
    case opGreaterEqual:
        return "Compare ... ";
    default:
        return nullptr;
    }
}

void applyOperator(int32_t code, TUPNStack &stack, bool trace)
{
    const char *traceText = operatorTrace(code);
    if (!traceText) {
        if (trace) {
            const TOperatorEntry *op = OperatorByCode(code);
            PTRACE << "Unknown Operator " << (op ? op->Symbol : "?");
        }
        return;
    }
    if (trace)
        PTRACE << traceText;
    const double b = stack.Pop();
    if (code == opDiv && (b == 0.0 || std::isnan(b))) {
        // The dividend stays on the stack below the NaN.
        if (trace)
            PTRACE << "Runtime error: Divide by zero";
        stack.Push(divisionNaN);
    } else {
        const double a = stack.Pop();
        switch (code) {
        case opAdd:
            stack.Push(a + b);
            break;
        case opSub:
            stack.Push(a - b);
            break;
        case opMul:
            stack.Push(a * b);
            break;
        case opDiv:
            stack.Push(a / b);
            break;
        case opPow:
            stack.Push(power(a, b));
            break;
        default:
            stack.Push(compare(code, a, b) ? 1.0 : 0.0);
            break;
        }
    }
    if (trace)
        PTRACE << "Done";
}

void applyFunction(const TFunctionToken &function, TUPNStack &stack, bool trace)
{
    switch (function.FuncCode) {
    case fnMin:
    case fnMax: {
        const bool isMin = function.FuncCode == fnMin;
        if (trace)
            PTRACE << (isMin ? "Min ... " : "Max ... ");
        double m = stack.Pop();
        for (int32_t i = 1; i < function.ArgCount; ++i) {
            const double v = stack.Pop();
            if (isMin ? m > v : m < v)
                m = v;
        }
        stack.Push(m);
        break;
    }
    case fnPi:
        if (trace)
            PTRACE << "Pi ... ";
        stack.Push(3.141592653589793);
        break;
    default: {
        if (trace) {
            const TFunctionEntry *fn = FunctionByCode(function.FuncCode);
            PTRACE << "Unknown Function " << (fn ? fn->Name : "?");
        }
        return;
    }
    }
    if (trace)
        PTRACE << "Done";
}

} // namespace

void TUPNStack::Push(double x)
{
    if (Count == Capacity) {
        PTRACE << "Overflow of UPNStack, max 1000 Items";
        return;
    }
    Items[Count++] = x;
}

double TUPNStack::Pop()
{
    if (Count == 0) {
        PTRACE << "Cant perform pop operation from empty UPNstack!";
        return 0.0;
    }
    return Items[--Count];
}

double TInterpreter::Interpret(const TPostfixList &postfix, TUPNStack &stack,
                               const TKanal *channels)
{
    const bool trace = TraceOn();
    if (trace)
        PTRACE << "## Interpreting";
    stack.Clear();
    for (const TToken *token : postfix) {
        switch (token->TokenKind) {
        case tkInt: {
            const int32_t value = static_cast<const TIntToken *>(token)->IntValue;
            if (trace)
                PTRACE << "PUSH_Int..." << value;
            stack.Push(static_cast<double>(value));
            break;
        }
        case tkReal: {
            const double value = static_cast<const TRealToken *>(token)->RealValue;
            if (trace)
                PTRACE << "PUSH_Real..." << number(value);
            stack.Push(value);
            break;
        }
        case tkChannel: {
            const int32_t n = static_cast<const TChannelToken *>(token)->ChannelNo;
            if (trace)
                PTRACE << "Channel(" << n << ")...";
            // Channel 0 carries texts only; its number is always 0.
            const bool valid = channels != nullptr && n > 0 && n < ChannelCount;
            stack.Push(valid ? channels[n].Value : 0.0);
            break;
        }
        case tkOperator:
            if (trace)
                PTRACE << "Operator...";
            applyOperator(static_cast<const TOperatorToken *>(token)->OpCode, stack, trace);
            break;
        case tkFunction:
            if (trace)
                PTRACE << "Function...";
            applyFunction(*static_cast<const TFunctionToken *>(token), stack, trace);
            break;
        default: // a text literal: the parser never lets one through
            break;
        }
    }
    const double result = stack.Pop();
    if (trace) {
        PTRACE << "Result = " << number(result);
        PTRACE << "## End Interpreting";
    }
    return result;
}
