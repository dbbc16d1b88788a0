/*
 * Defines the trace category, whose default level leaves debug messages off.
 */
#include "core/trace.h"

Q_LOGGING_CATEGORY(lcTrace, "pultaro.trace", QtInfoMsg)
