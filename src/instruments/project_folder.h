#pragma once

#include <QString>

// The folder of the current project file, with its trailing separator; empty for a project that
// was never saved, which makes relative file names relative to the working directory. It is the
// project file reader and writer's value (projectFile().ProjectFolder), set by the project
// commands; the file recorder resolves its file name against it. GUI thread only.
QString projectFolder();
void setProjectFolder(const QString &folder);
