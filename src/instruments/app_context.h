#pragma once

#include <memory>

class QWidget;
class Instrument;
class ProtocolCore;
class EditHandleInterface;

// The few application objects that instruments reach: the run sheet's canvas (owner and parent
// of every instrument) and the protocol core. Set once by the start-up; GUI thread only.
QWidget *runCanvas();
void setRunCanvas(QWidget *canvas);
ProtocolCore *appProtocolCore();
void setAppProtocolCore(ProtocolCore *core);

// The edit mode installs the factory of its handles; every kind's constructor calls
// attachEditHandle at its end (sub-elements get no handle). Without a factory (tests without
// the edit mode) the instrument has no handle.
using EditHandleFactory = std::unique_ptr<EditHandleInterface> (*)(Instrument &element);
void setEditHandleFactory(EditHandleFactory factory);
void attachEditHandle(Instrument &element);
