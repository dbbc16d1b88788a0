#pragma once

#include <QLoggingCategory>

// The diagnostic trace: off by default. Use PTRACE so that a trace text is only built when
// the category is enabled (QT_LOGGING_RULES="pultaro.trace.debug=true"); decoding is a hot path.
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

#define PTRACE qCDebug(lcTrace).noquote().nospace()

inline bool traceOn()
{
    return lcTrace().isDebugEnabled();
}
