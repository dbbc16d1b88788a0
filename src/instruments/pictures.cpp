#include "instruments/pictures.h"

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
    return QImage(picturePath(name));
}
