#include "app/uResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace; the resource lives in a static library.
void PultaroInitResources()
{
    Q_INIT_RESOURCE(pultaro);
}

QString PicturePath(const QString &name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".png");
}

QImage LoadPicture(const QString &name)
{
    return QImage(PicturePath(name));
}
