#pragma once

#include <QImage>
#include <QString>

// Registers the pictures compiled into the GUI library; call once after QApplication exists.
void pultaroInitResources();

// The built-in picture of that name ("eingang", "ausgang4", "arrow", "delete", "new", "open",
// "saveas", "save", "about", "44x12_COM", "44x12_UDP"); a null image for an unknown name.
QImage loadPicture(const QString &name);

// The resource path of a built-in picture, for APIs that take a file name.
QString picturePath(const QString &name);
