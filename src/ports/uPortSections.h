#pragma once

#include <vector>

class TFLSetList;
struct TFLSection;

// Creates the project-file sections "QXCOMPORT" and "QXUDPPORT" in the set list and makes them
// the FileSet of every port created afterwards. Start-up calls it once, before the first port is
// created.
void RegisterPortSections(TFLSetList &sets);

// Every port with its section, in port-list order: what the project file saves first.
std::vector<TFLSection> PortFileSections();
