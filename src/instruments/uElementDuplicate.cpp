/*
 * Makes a second instrument of the original's kind through its TFLSet, fills it with ValueCopy and
 * moves it to 0, 0.
 */
#include "instruments/uElementDuplicate.h"

#include "instruments/uQXControls.h"
#include "project/uFileLoader.h"

TQXElement *DuplicateElement(TQXElement &original)
{
    const TFLSet *set = original.FileSet;
    if (set == nullptr || !set->Factory)
        return nullptr;
    auto *copy = dynamic_cast<TQXElement *>(set->Factory());
    if (copy == nullptr)
        return nullptr;
    set->ValueCopy(*copy, original);
    copy->SetLeft(0);
    copy->SetTop(0);
    copy->Changed();
    return copy;
}
