#pragma once

#include <memory>

class QWidget;
class TQXElement;
class TTerminal;
class TEditHandleIface;

// The few application objects that instruments reach: the run sheet's canvas (owner and parent
// of every instrument) and the protocol core. Set once by the start-up; GUI thread only.
QWidget *RunCanvas();
void SetRunCanvas(QWidget *canvas);
TTerminal *AppTerminal();
void SetAppTerminal(TTerminal *terminal);

// The edit mode installs the factory of its handles; every kind's constructor calls
// AttachEditHandle at its end (sub-elements get no handle). Without a factory (tests without
// the edit mode) the instrument has no handle.
using TEditHandleFactory = std::unique_ptr<TEditHandleIface> (*)(TQXElement &element);
void SetEditHandleFactory(TEditHandleFactory factory);
void AttachEditHandle(TQXElement &element);
