#include "instruments/uProjectFolder.h"

namespace {
QString &folderValue()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProjectFolder()
{
    return folderValue();
}

void SetProjectFolder(const QString &folder)
{
    folderValue() = folder;
}
