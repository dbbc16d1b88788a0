#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/formula_lexer.h"
#include "core/lists.h"
#include "core/section_object.h"

class SectionDefinition;

// Colours are kept as 24-bit values $BBGGRR (blue in the high byte).
using BgrColor = uint32_t;

// Instrument kind numbers.
enum InstrumentKind {
    KindSubInstrument = 0,
    KindAnalogGauge = 1,
    KindNumericDisplay = 2,
    KindTimeChart = 3,
    KindMultiTimeChart = 4,
    KindRemoteLabel = 5,
    KindTextSender = 6,
    KindPushButton = 8,
    KindLed = 9,
    KindFileRecorder = 10,
    KindSetPoint = 11
};

// What an instrument's input names: a formula over channels (its value is computed from them),
// one channel whose text it shows, or the channel it sends to.
enum InputKind : int32_t {
    InputNone = 0,
    InputFormula = 1,
    InputTextChannel = 2,
    InputOutputChannel = 3
};

// The non-visual state every instrument shares: its input, the compiled form of that input and
// the last value. Kept free of widgets so that the compile pass and the decoder are tested without
// a GUI; Instrument adds the panel, the frame and the edit handle.
//
// Threads: Value, valueIsNumber and Pending are atomics and textValue is guarded by a mutex,
// because newValue/newText run on a receive thread (under the decode lock) while the GUI thread
// and the sampling threads read them. The compiled fields are written by the compile pass under
// the decode lock. Everything else belongs to the GUI thread.
//
// The constructor appends the instrument to the element list and the destructor removes it.
class InstrumentCore : public SectionObject
{
public:
    InstrumentCore();
    ~InstrumentCore() override;
    InstrumentCore(const InstrumentCore &) = delete;
    InstrumentCore &operator=(const InstrumentCore &) = delete;

    int32_t m_kind = 0;
    SectionDefinition *m_fileSet = nullptr;
    std::string m_name;
    std::string m_source;
    std::string m_typeName;
    int32_t m_inputKind = 0;
    TokenList m_tokens;
    PostfixList m_postfix;
    bool m_compiled = false;
    bool m_sourceEmpty = false;
    // The compiled formula reads a channel's age: it is evaluated again at every refresh pass.
    bool m_readsAge = false;
    IntList m_channels;
    int32_t m_targetChannel = 0;
    bool m_refreshed = false;
    bool m_subInstrument = false;
    bool m_editOnly = false;
    bool m_streaming = false;

    // The value fields, safe to read from any thread.
    double value() const { return m_value.load(std::memory_order_acquire); }
    bool valueIsNumber() const { return m_valueIsNumber.load(std::memory_order_acquire); }
    bool pending() const { return m_pending.load(std::memory_order_acquire); }
    std::string textValue() const;

    // The fourteen virtual operations (the destructor is the first).
    virtual void newValue(double x);
    virtual void showValue();
    virtual void resetValue() {}
    virtual void streamStart() {}
    virtual void streamStop() {}
    virtual void updateTitle() {}
    virtual void sourceChanged() {}
    virtual void arrangeControls() {}
    virtual void duplicate() {}
    virtual void showCompileState() {}
    virtual void hideCompileState() {}
    virtual BgrColor getBackgroundColor() const { return 0xFFFFFF; }
    virtual void setBackgroundColor(BgrColor) {}

    void newText(std::string_view s);
    // Tells the edit handle that the instrument changed; Instrument implements it.
    virtual void changed() {}
    // Shows or hides an instrument that is visible only in edit mode.
    virtual void setEditOnlyVisible(bool) {}

    // Accessors of the name and the input, with their byte limits.
    static constexpr std::size_t NameMaxBytes = 32;
    static constexpr std::size_t SourceMaxBytes = 255;
    const std::string &getName() const { return m_name; }
    void setName(std::string_view s);
    const std::string &getSource() const { return m_source; }
    void setSource(std::string_view s);

protected:
    // For kinds that keep Pending set or clear it themselves.
    void setPending(bool p) { m_pending.store(p, std::memory_order_release); }
    void storeValue(double x) { m_value.store(x, std::memory_order_release); }

private:
    std::atomic<double> m_value{0.0};
    std::atomic<bool> m_valueIsNumber{false};
    std::atomic<bool> m_pending{false};
    mutable std::mutex m_textMutex;
    std::string m_textValue;
};

// Called by every instrument's destructor, so that the protocol core can drop it from the
// channels' lists before it is gone (a decode must never reach a destroyed instrument).
void setInstrumentDestroyedHook(void (*hook)(void *context, InstrumentCore *e), void *context);

// The element list: every instrument, sub-elements included; its order is the stacking order
// and the order of saving. The refresh list: those with Refreshed, rebuilt by the compile pass.
PointerList<InstrumentCore> &instrumentList();
PointerList<InstrumentCore> &refreshList();
void rebuildRefreshList();

// Moves an element to the start or the end of the element list (stacking order).
void moveInstrumentToFront(InstrumentCore *e);
void moveInstrumentToBack(InstrumentCore *e);

// "Werte löschen": resetValue on every instrument, in list order.
void resetAllValues();

// The compile-state display, a global state with two values. Show only happens when wanted
// (the "Kompilierstatus" check box), not connected and not in edit mode.
struct CompileStateDisplay
{
    bool wanted = false;
    bool shown = false;
};
CompileStateDisplay &compileStateDisplay();
void showCompileStateAll(bool connected, bool editMode);
void hideCompileStateAll();
void setEditOnlyVisibility(bool visible);
