#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/uFLObject.h"
#include "core/uLists.h"
#include "expr/ULexer.h"

class TFLSet;

// Colours are kept as 24-bit values $BBGGRR (blue in the high byte).
using TColor = uint32_t;

// Instrument kind numbers.
enum TElementKind {
    ekSub = 0,
    ekAnalogDisp = 1,
    ekNumericDisp = 2,
    ekTimeChart = 3,
    ekMultiTimeChart = 4,
    ekRemoteLabel = 5,
    ekStringSend = 6,
    ekButton = 8,
    ekLed = 9,
    ekFileRec = 10
};

// The non-visual state every instrument shares: its input, the compiled form of that input and
// the last value. Kept free of widgets so that the compile pass and the decoder are tested without
// a GUI; TQXElement adds the panel, the frame and the edit handle.
//
// Threads: Value, ValueIsNumber and Pending are atomics and TextValue is guarded by a mutex,
// because NewValue/NewText run on a receive thread (under the decode lock) while the GUI thread
// and the sampling threads read them. The compiled fields are written by the compile pass under
// the decode lock. Everything else belongs to the GUI thread.
//
// The constructor appends the instrument to the element list and the destructor removes it.
class TElementCore : public TFLObject
{
public:
    TElementCore();
    ~TElementCore() override;
    TElementCore(const TElementCore &) = delete;
    TElementCore &operator=(const TElementCore &) = delete;

    int32_t Kind = 0;
    TFLSet *FileSet = nullptr;
    std::string Denom;
    std::string Source;
    std::string TypeName;
    int32_t InputKind = 0;
    TTokenList Tokens;
    TPostfixList Postfix;
    bool Compiled = false;
    bool SourceEmpty = false;
    TIntList Channels;
    int32_t TargetChannel = 0;
    bool Refreshed = false;
    bool SubElement = false;
    bool EditOnly = false;
    bool Streaming = false;

    // The value fields, safe to read from any thread.
    double Value() const { return value_.load(std::memory_order_acquire); }
    bool ValueIsNumber() const { return valueIsNumber_.load(std::memory_order_acquire); }
    bool Pending() const { return pending_.load(std::memory_order_acquire); }
    std::string TextValue() const;

    // The fourteen virtual operations (the destructor is the first).
    virtual void NewValue(double x);
    virtual void ShowValue();
    virtual void ResetValue() {}
    virtual void StreamStart() {}
    virtual void StreamStop() {}
    virtual void UpdateTitle() {}
    virtual void SourceChanged() {}
    virtual void ArrangeControls() {}
    virtual void Duplicate() {}
    virtual void ShowCompileState() {}
    virtual void HideCompileState() {}
    virtual TColor GetBackgroundColor() const { return 0xFFFFFF; }
    virtual void SetBackgroundColor(TColor) {}

    void NewText(std::string_view s);
    // Tells the edit handle that the instrument changed; TQXElement implements it.
    virtual void Changed() {}
    // Shows or hides an instrument that is visible only in edit mode.
    virtual void SetEditOnlyVisible(bool) {}

    // Accessors of the name and the input, with their byte limits.
    static constexpr std::size_t DenomMaxBytes = 32;
    static constexpr std::size_t SourceMaxBytes = 255;
    const std::string &GetDenom() const { return Denom; }
    void SetDenom(std::string_view s);
    const std::string &GetSource() const { return Source; }
    void SetSource(std::string_view s);

protected:
    // For kinds that keep Pending set or clear it themselves.
    void SetPending(bool p) { pending_.store(p, std::memory_order_release); }
    void StoreValue(double x) { value_.store(x, std::memory_order_release); }

private:
    std::atomic<double> value_{0.0};
    std::atomic<bool> valueIsNumber_{false};
    std::atomic<bool> pending_{false};
    mutable std::mutex textMutex_;
    std::string textValue_;
};

// Called by every instrument's destructor, so that the protocol core can drop it from the
// channels' lists before it is gone (a decode must never reach a destroyed instrument).
void SetElementDestroyedHook(void (*hook)(void *context, TElementCore *e), void *context);

// The element list: every instrument, sub-elements included; its order is the stacking order
// and the order of saving. The refresh list: those with Refreshed, rebuilt by the compile pass.
TPtrList<TElementCore> &ElementList();
TPtrList<TElementCore> &RefreshList();
void RebuildRefreshList();

// Moves an element to the start or the end of the element list (stacking order).
void MoveElementToFront(TElementCore *e);
void MoveElementToBack(TElementCore *e);

// "Werte löschen": ResetValue on every instrument, in list order.
void ResetAllValues();

// The compile-state display, a global state with two values. Show only happens when wanted
// (the "Kompilierstatus" check box), not connected and not in edit mode.
struct TCompileStateDisplay
{
    bool Wanted = false;
    bool Shown = false;
};
TCompileStateDisplay &CompileStateDisplay();
void ShowCompileStateAll(bool connected, bool editMode);
void HideCompileStateAll();
void SetEditOnlyVisibility(bool visible);
