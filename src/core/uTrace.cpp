/*
 * Defines the trace category; by default its debug messages are off.
 */
#include "core/uTrace.h"

Q_LOGGING_CATEGORY(lcTrace, "pultaro.trace", QtInfoMsg)
