#pragma once

class QSettings;
class QWidget;

// The main window's size, position and maximised state, kept in the user's settings between
// starts under the key "window/geometry". Restoring before the window is shown puts it back
// as it was left (on a screen that still exists); nothing saved leaves it as it is.
void restoreWindowPlacement(QWidget &window, QSettings &settings);
void saveWindowPlacement(const QWidget &window, QSettings &settings);
