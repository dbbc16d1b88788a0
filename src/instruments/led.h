#pragma once

#include <array>
#include <atomic>

#include "instruments/instrument.h"

class QLabel;
class SectionDefinition;
class SectionRegistry;
struct FontDescription;

// The LED: the value of its input formula picks one of up to 11 colours (the night colour for
// 0 and below, light colours 1 to ColorCount above), and the lamp (the base's Frame brush) takes
// it as soon as the value arrives rather than at the next refresh pass.
//
// Threads: newValue runs on a receive thread (and on the GUI thread from the colour setters).
// It computes the colour index from the value and ColorCount (an atomic) and stores it as the
// latest index; the lamp itself is changed on the GUI thread only, by a queued update that
// takes the latest index. Values are applied in their order and the last one wins; a burst of
// values between two GUI turns costs one update. Colors belongs to the GUI thread. Instruments
// are destroyed only while disconnected (edit mode), so no receive thread calls newValue then.
class Led : public Instrument
{
    Q_OBJECT
public:
    static constexpr int32_t MaxColors = 10;

    explicit Led(QWidget *canvas);
    ~Led() override;

    QLabel *m_captionLabel = nullptr;
    // Index 0 the night colour, 1 to 10 the light colours.
    std::array<BgrColor, MaxColors + 1> m_colors{};
    bool m_showSource = false;
    bool m_showName = false;

    void newValue(double x) override;
    void updateTitle() override;
    void sourceChanged() override;
    void arrangeControls() override;
    void duplicate() override;

    // The colour index of a value for a colour count: the smallest i below count with
    // x - 0.000001 < i, else count.
    static int32_t colorIndexFor(double x, int32_t count);
    // The index the lamp shows (or is about to show).
    int32_t lampIndex() const { return m_latestIndex.load(); }

    // Accessors of the property panel and the project file.
    int32_t getColorCount() const { return m_colorCount.load(); }
    // Brought into 1 to 10. The property panel shows the light-colour entries in use through
    // colorCountChanged.
    void setColorCount(int32_t n);
    BgrColor getNightColor() const { return m_colors[0]; }
    void setNightColor(BgrColor c);
    // Light colour k from 1 to 10; other indices read as black and are not stored.
    BgrColor getLightColor(int32_t k) const;
    void setLightColor(int32_t k, BgrColor c);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);

signals:
    void colorCountChanged(int count);

private:
    void applyLamp();

    std::atomic<int32_t> m_colorCount{1};
    std::atomic<int32_t> m_latestIndex{0};
    std::atomic<bool> m_updateQueued{false};
};

// The kind's section "QXLED", built once at start-up; later calls return the first. Only the
// light colours in use are written (ledColor1 always).
SectionDefinition &registerLedSection(SectionRegistry &sets);
SectionDefinition *ledSection();
// A new LED on the run sheet's canvas.
Led *createLed();
