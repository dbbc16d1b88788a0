#pragma once

#include <QString>

// The folder of the current project file, with its trailing separator; empty for a project that
// was never saved, which makes relative file names relative to the working directory. The
// project commands set it; the file recorder resolves its file name against it. GUI thread only.
QString ProjectFolder();
void SetProjectFolder(const QString &folder);
