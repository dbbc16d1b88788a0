/*
 * Converts between QString and the UTF-8 std::string held in FileLoad()'s ProjectFolder field.
 */
#include "instruments/uProjectFolder.h"

#include "project/uFileLoader.h"

QString ProjectFolder()
{
    return QString::fromStdString(FileLoad().ProjectFolder);
}

void SetProjectFolder(const QString &folder)
{
    FileLoad().ProjectFolder = folder.toStdString();
}
