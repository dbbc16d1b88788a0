/*
 * Holds the application-wide canvas, terminal and edit-handle factory in file-local pointers that
 * start null, so a getter called before its setter returns null. Nothing here deletes what the
 * pointers refer to.
 */
#include "instruments/uAppContext.h"

#include "instruments/uQXControls.h"

namespace {
QWidget *g_canvas = nullptr;
TTerminal *g_terminal = nullptr;
TEditHandleFactory g_editHandleFactory = nullptr;
} // namespace

QWidget *RunCanvas()
{
    return g_canvas;
}

void SetRunCanvas(QWidget *canvas)
{
    g_canvas = canvas;
}

TTerminal *AppTerminal()
{
    return g_terminal;
}

void SetAppTerminal(TTerminal *terminal)
{
    g_terminal = terminal;
}

void SetEditHandleFactory(TEditHandleFactory factory)
{
    g_editHandleFactory = factory;
}

void AttachEditHandle(TQXElement &element)
{
    if (g_editHandleFactory && !element.SubElement)
        element.EditComp = g_editHandleFactory(element);
}
