#pragma once

#include <vector>

class SectionRegistry;
struct ObjectSection;

// Creates the project-file sections "QXCOMPORT", "QXUDPPORT", "QXMQTTPORT" and "QXTCPPORT" in the
// set list and makes them the m_fileSet of every port created afterwards. Start-up calls it once,
// before the first port is created.
void registerPortSections(SectionRegistry &sets);

// Every port with its section, in port-list order: what the project file saves first.
std::vector<ObjectSection> portFileSections();
