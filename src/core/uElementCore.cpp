/*
 * Holds the shared state of instruments and the global lists they are found by. Construction
 * enters an element in the element list; destruction reports it to the hook and takes it out of
 * both lists. NewValue and NewText store a value and raise the pending flag, which ShowValue
 * lowers. The remaining functions reorder the element list or walk it to reset values and switch
 * the compile-state display.
 */
#include "core/uElementCore.h"

#include "core/uConvert.h"

TElementCore::TElementCore()
{
    ElementList().Add(this);
}

namespace {
void (*g_destroyedHook)(void *, TElementCore *) = nullptr;
void *g_destroyedContext = nullptr;
} // namespace

void SetElementDestroyedHook(void (*hook)(void *context, TElementCore *e), void *context)
{
    g_destroyedHook = hook;
    g_destroyedContext = context;
}

TElementCore::~TElementCore()
{
    // Runs while the element is still listed, but its derived parts are already destroyed: the
    // hook may use the pointer as a TElementCore at most.
    if (g_destroyedHook)
        g_destroyedHook(g_destroyedContext, this);
    ElementList().Remove(this);
    RefreshList().Remove(this);
}

std::string TElementCore::TextValue() const
{
    std::lock_guard lock(textMutex_);
    return textValue_;
}

void TElementCore::NewValue(double x)
{
    value_.store(x, std::memory_order_release);
    valueIsNumber_.store(true, std::memory_order_release);
    // Stored last with release order: a reader that sees Pending set through its acquire load also
    // sees this value or a newer one.
    pending_.store(true, std::memory_order_release);
}

void TElementCore::ShowValue()
{
    pending_.store(false, std::memory_order_release);
}

void TElementCore::NewText(std::string_view s)
{
    {
        // The lock covers the string alone and is released before the flags change.
        std::lock_guard lock(textMutex_);
        textValue_.assign(s);
    }
    valueIsNumber_.store(false, std::memory_order_release);
    pending_.store(true, std::memory_order_release);
}

void TElementCore::SetDenom(std::string_view s)
{
    // The text is cut before UpdateTitle and Changed run, so overrides see the stored form.
    Denom = CutUtf8(s, DenomMaxBytes);
    UpdateTitle();
    Changed();
}

void TElementCore::SetSource(std::string_view s)
{
    Source = CutUtf8(s, SourceMaxBytes);
    SourceChanged();
    Changed();
}

TPtrList<TElementCore> &ElementList()
{
    // Built on first use, so an element constructed during static initialisation already finds its
    // list.
    static TPtrList<TElementCore> list;
    return list;
}

TPtrList<TElementCore> &RefreshList()
{
    static TPtrList<TElementCore> list;
    return list;
}

void RebuildRefreshList()
{
    RefreshList().Clear();
    for (TElementCore *e : ElementList())
        if (e->Refreshed)
            RefreshList().Add(e);
}

void MoveElementToFront(TElementCore *e)
{
    // Without this test, Add would enter an element that was not in the list. The front is the end
    // of the list, the back is index 0.
    if (!ElementList().Contains(e))
        return;
    ElementList().Remove(e);
    ElementList().Add(e);
}

void MoveElementToBack(TElementCore *e)
{
    if (!ElementList().Contains(e))
        return;
    ElementList().Remove(e);
    ElementList().Insert(0, e);
}

void ResetAllValues()
{
    // Copy: a ResetValue must not be able to invalidate the walk.
    const TPtrList<TElementCore> list = ElementList();
    for (TElementCore *e : list)
        e->ResetValue();
}

TCompileStateDisplay &CompileStateDisplay()
{
    static TCompileStateDisplay state;
    return state;
}

void ShowCompileStateAll(bool connected, bool editMode)
{
    TCompileStateDisplay &d = CompileStateDisplay();
    if (!d.Wanted || connected || editMode || d.Shown)
        return;
    d.Shown = true;
    for (TElementCore *e : ElementList())
        e->ShowCompileState();
    SetEditOnlyVisibility(true);
}

void HideCompileStateAll()
{
    TCompileStateDisplay &d = CompileStateDisplay();
    if (!d.Shown)
        return;
    d.Shown = false;
    for (TElementCore *e : ElementList())
        e->HideCompileState();
    SetEditOnlyVisibility(false);
}

void SetEditOnlyVisibility(bool visible)
{
    for (TElementCore *e : ElementList())
        if (!e->SubElement && e->EditOnly)
            e->SetEditOnlyVisible(visible);
}
