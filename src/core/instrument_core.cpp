/*
 * Holds the value and text state that instruments share, plus the global lists and the
 * compile-state display that act on all of them. New values and texts are stored first and then
 * marked pending; showValue clears the mark. Construction and destruction keep the element list
 * current, while the refresh list changes only through a rebuild or a destruction.
 */
#include "core/instrument_core.h"

#include "core/conversions.h"

InstrumentCore::InstrumentCore()
{
    instrumentList().add(this);
}

namespace {
void (*g_destroyedHook)(void *, InstrumentCore *) = nullptr;
void *g_destroyedContext = nullptr;
} // namespace

void setInstrumentDestroyedHook(void (*hook)(void *context, InstrumentCore *e), void *context)
{
    g_destroyedHook = hook;
    g_destroyedContext = context;
}

InstrumentCore::~InstrumentCore()
{
    // The hook ProtocolCore installs takes the decode lock and drops the instrument from the
    // channel lists.
    if (g_destroyedHook)
        g_destroyedHook(g_destroyedContext, this);
    instrumentList().remove(this);
    refreshList().remove(this);
}

std::string InstrumentCore::textValue() const
{
    std::lock_guard lock(m_textMutex);
    return m_textValue;
}

void InstrumentCore::newValue(double x)
{
    // Pending is stored last, with release: a reader that sees it through pending() also sees the
    // number written before it.
    m_value.store(x, std::memory_order_release);
    m_valueIsNumber.store(true, std::memory_order_release);
    m_pending.store(true, std::memory_order_release);
}

void InstrumentCore::showValue()
{
    m_pending.store(false, std::memory_order_release);
}

void InstrumentCore::newText(std::string_view s)
{
    {
        // The mutex covers only the text; it is released before the flags announce it.
        std::lock_guard lock(m_textMutex);
        m_textValue.assign(s);
    }
    m_valueIsNumber.store(false, std::memory_order_release);
    m_pending.store(true, std::memory_order_release);
}

void InstrumentCore::setName(std::string_view s)
{
    m_name = cutUtf8(s, NameMaxBytes);
    updateTitle();
    changed();
}

void InstrumentCore::setSource(std::string_view s)
{
    m_source = cutUtf8(s, SourceMaxBytes);
    sourceChanged();
    changed();
}

PointerList<InstrumentCore> &instrumentList()
{
    static PointerList<InstrumentCore> list;
    return list;
}

PointerList<InstrumentCore> &refreshList()
{
    static PointerList<InstrumentCore> list;
    return list;
}

void rebuildRefreshList()
{
    // Refilled in element-list order, so the refresh pass follows the stacking order.
    refreshList().clear();
    for (InstrumentCore *e : instrumentList())
        if (e->m_refreshed)
            refreshList().add(e);
}

void moveInstrumentToFront(InstrumentCore *e)
{
    if (!instrumentList().contains(e))
        return;
    // The end of the list is the front: A, B, C becomes B, C, A when A is moved.
    instrumentList().remove(e);
    instrumentList().add(e);
}

void moveInstrumentToBack(InstrumentCore *e)
{
    if (!instrumentList().contains(e))
        return;
    instrumentList().remove(e);
    instrumentList().insert(0, e);
}

void resetAllValues()
{
    // Copy: a resetValue must not be able to invalidate the walk.
    const PointerList<InstrumentCore> list = instrumentList();
    for (InstrumentCore *e : list)
        e->resetValue();
}

CompileStateDisplay &compileStateDisplay()
{
    static CompileStateDisplay state;
    return state;
}

void showCompileStateAll(bool connected, bool editMode)
{
    CompileStateDisplay &d = compileStateDisplay();
    // With d.shown already set, a repeated call does not run showCompileState again.
    if (!d.wanted || connected || editMode || d.shown)
        return;
    d.shown = true;
    for (InstrumentCore *e : instrumentList())
        e->showCompileState();
    setEditOnlyVisibility(true);
}

void hideCompileStateAll()
{
    CompileStateDisplay &d = compileStateDisplay();
    if (!d.shown)
        return;
    d.shown = false;
    for (InstrumentCore *e : instrumentList())
        e->hideCompileState();
    setEditOnlyVisibility(false);
}

void setEditOnlyVisibility(bool visible)
{
    // Sub-instruments are passed over even when they are marked edit-only.
    for (InstrumentCore *e : instrumentList())
        if (!e->m_subInstrument && e->m_editOnly)
            e->setEditOnlyVisible(visible);
}
