/*
 * Makes the copy with the section's factory and fills it with valueCopy before setting the
 * position, because a copied position would otherwise replace 0, 0.
 */
#include "instruments/instrument_duplicate.h"

#include "instruments/instrument.h"
#include "project/project_file.h"

Instrument *duplicateInstrument(Instrument &original)
{
    const SectionDefinition *set = original.m_fileSet;
    if (set == nullptr || !set->m_factory)
        return nullptr;
    auto *copy = dynamic_cast<Instrument *>(set->m_factory());
    if (copy == nullptr)
        return nullptr;
    set->valueCopy(*copy, original);
    copy->setLeft(0);
    copy->setTop(0);
    copy->changed();
    return copy;
}
