/*
 * Keeps the canvas, the protocol core and the edit handle factory in file-local pointers that
 * start null, so a getter called before its setter returns null.
 */
#include "instruments/app_context.h"

#include "instruments/instrument.h"

namespace {
QWidget *g_canvas = nullptr;
ProtocolCore *g_protocolCore = nullptr;
EditHandleFactory g_editHandleFactory = nullptr;
} // namespace

QWidget *runCanvas()
{
    return g_canvas;
}

void setRunCanvas(QWidget *canvas)
{
    g_canvas = canvas;
}

ProtocolCore *appProtocolCore()
{
    return g_protocolCore;
}

void setAppProtocolCore(ProtocolCore *core)
{
    g_protocolCore = core;
}

void setEditHandleFactory(EditHandleFactory factory)
{
    g_editHandleFactory = factory;
}

void attachEditHandle(Instrument &element)
{
    // Both conditions leave m_editHandle untouched when they fail.
    if (g_editHandleFactory && !element.m_subInstrument)
        element.m_editHandle = g_editHandleFactory(element);
}
