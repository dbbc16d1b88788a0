/*
 * Reads and writes the folder held by the project file object, keeping no copy.
 */
#include "instruments/project_folder.h"

#include "project/project_file.h"

QString projectFolder()
{
    return QString::fromStdString(projectFile().m_projectFolder);
}

void setProjectFolder(const QString &folder)
{
    projectFile().m_projectFolder = folder.toStdString();
}
