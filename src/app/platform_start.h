#pragma once

#include <QString>

// Qt ends the program with abort() and an English message when the application object cannot
// reach a display (DISPLAY unset, or a display that does not answer). While a guard lives,
// around the making of the application object, that failure becomes a German message on
// standard error that says how to start the program, and exit status 1. Qt's own messages of
// that moment are held back; they are passed on unchanged when the application object was made
// after all, and follow the German text when the failure was not about the display.
//
// One guard at a time, on the main thread, before the application object exists.
class PlatformStartGuard
{
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard &) = delete;
    PlatformStartGuard &operator=(const PlatformStartGuard &) = delete;
};

// What the program says when it finds no display; display is the value of DISPLAY.
QString noDisplayMessage(const QString &display);
