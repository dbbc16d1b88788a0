/*
 * Moves the window's geometry, as the opaque bytes Qt produces, between the widget and the
 * settings; saving ends with sync to write it out at once.
 */
#include "app/window_placement.h"

#include <QSettings>
#include <QWidget>

namespace {
const char *const GeometryKey = "window/geometry";
}

void restoreWindowPlacement(QWidget &window, QSettings &settings)
{
    const QByteArray geometry = settings.value(QLatin1String(GeometryKey)).toByteArray();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
}

void saveWindowPlacement(const QWidget &window, QSettings &settings)
{
    settings.setValue(QLatin1String(GeometryKey), window.saveGeometry());
    settings.sync();
}
