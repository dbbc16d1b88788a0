#pragma once

// Common base of everything the project file saves through a section (instruments and ports),
// so that section entries can check the type of the object they are bound to.
class SectionObject
{
public:
    virtual ~SectionObject() = default;
};
