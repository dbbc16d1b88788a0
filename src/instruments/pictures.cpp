#include "instruments/pictures.h"

#include <QHash>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace; the resource lives in a static library.
void pultaroInitResources()
{
    Q_INIT_RESOURCE(pultaro);
}

QString picturePath(const QString &name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".png");
}

QImage loadPicture(const QString &name)
{
    // Decoded once: a large project makes thousands of instruments with the same glyph. Images
    // share their data, and pictures are loaded on the GUI thread only.
    static QHash<QString, QImage> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return *found;
    return *loaded.insert(name, QImage(picturePath(name)));
}
