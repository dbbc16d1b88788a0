#pragma once

// Pieces the fuzz targets share.

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#include "core/trace.h"

// A property the fuzz target asserts: on failure it names the check and aborts, which libFuzzer
// reports as a crash and keeps the input. Active in every build type, unlike assert.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Qt's messages and the trace texts are built but not printed: the fuzzer's own output stays
// readable and the run is not slowed by the terminal.
inline void discardMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// Turns the diagnostic trace on or off; the rules are only rewritten when the state changes.
inline void setTraceEnabled(bool on)
{
    if (traceOn() != on)
        QLoggingCategory::setFilterRules(on ? QStringLiteral("pultaro.trace.debug=true")
                                            : QStringLiteral("pultaro.trace.debug=false"));
}
