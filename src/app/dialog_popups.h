#pragma once

class QDialog;

// Makes sure that no popup of a kept and reused dialog outlives it.
//
// Qt's file dialog completes a typed name in a popup list. When Return in that list accepts the
// dialog, the list stays open on X11: the name field still has the focus at that moment (the
// window manager moves it later), so the completer takes it that typing goes on. A popup left
// open takes every click and key of the program: the first click on the canvas only closes it,
// keys go to the hidden dialog, and the main window does not become the active window again, so
// an edit that is applied on leaving its field is lost. So when the dialog finishes, every popup
// that belongs to it is closed; and a completion list that opens while the dialog is hidden (the
// completer opens it again once the folder has been read) is closed at once.
//
// Call once, right after the dialog was made. GUI thread only.
void closePopupsWhenFinished(QDialog &dialog);
