#pragma once

#include <array>
#include <atomic>

#include "instruments/uQXControls.h"

class QLabel;
class TFLSet;
class TFLSetList;
struct TFontDesc;

// The LED: the value of its input formula picks one of up to 11 colours (the night colour for
// 0 and below, light colours 1 to ColorCount above), and the lamp (the base's Frame brush) takes
// it as soon as the value arrives rather than at the next refresh pass.
//
// Threads: NewValue runs on a receive thread (and on the GUI thread from the colour setters).
// It computes the colour index from the value and ColorCount (an atomic) and stores it as the
// latest index; the lamp itself is changed on the GUI thread only, by a queued update that
// takes the latest index. Values are applied in their order and the last one wins; a burst of
// values between two GUI turns costs one update. Colors belongs to the GUI thread. Instruments
// are destroyed only while disconnected (edit mode), so no receive thread calls NewValue then.
class TQXled : public TQXElement
{
    Q_OBJECT
public:
    static constexpr int32_t MaxColors = 10;

    explicit TQXled(QWidget *canvas);
    ~TQXled() override;

    QLabel *CaptionLabel = nullptr;
    // Index 0 the night colour, 1 to 10 the light colours.
    std::array<TColor, MaxColors + 1> Colors{};
    bool ShowSource = false;
    bool ShowName = false;

    void NewValue(double x) override;
    void UpdateTitle() override;
    void SourceChanged() override;
    void ArrangeControls() override;
    void Duplicate() override;

    // The colour index of a value for a colour count: the smallest i below count with
    // x - 0.000001 < i, else count.
    static int32_t ColorIndexFor(double x, int32_t count);
    // The index the lamp shows (or is about to show).
    int32_t LampIndex() const { return latestIndex_.load(); }

    // Accessors of the property panel and the project file.
    int32_t GetColorCount() const { return colorCount_.load(); }
    // Brought into 1 to 10. The property panel shows the light-colour entries in use through
    // ColorCountChanged.
    void SetColorCount(int32_t n);
    TColor GetNightColor() const { return Colors[0]; }
    void SetNightColor(TColor c);
    // Light colour k from 1 to 10; other indices read as black and are not stored.
    TColor GetLightColor(int32_t k) const;
    void SetLightColor(int32_t k, TColor c);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    TFontDesc GetFont() const;
    void SetFont(const TFontDesc &font);

signals:
    void ColorCountChanged(int count);

private:
    void applyLamp();

    std::atomic<int32_t> colorCount_{1};
    std::atomic<int32_t> latestIndex_{0};
    std::atomic<bool> updateQueued_{false};
};

// The kind's section "QXLED", built once at start-up; later calls return the first. Only the
// light colours in use are written (ledColor1 always).
TFLSet &RegisterLedSection(TFLSetList &sets);
TFLSet *LedSection();
// A new LED on the run sheet's canvas.
TQXled *CreateLed();
