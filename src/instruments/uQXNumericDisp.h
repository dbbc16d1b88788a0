#pragma once

#include <string>
#include <string_view>

#include "instruments/uQXControls.h"

class QLabel;
class TFLSet;
class TFLSetList;
struct TFontDesc;

// The numeric display: the value of its input formula as text, right-aligned, cut to a number
// of decimals, with an optional unit, and an optional title (name and formula) on the left.
//
// The value arrives through the base NewValue (any thread) and is shown by the refresh pass on
// the GUI thread. ShowValue keeps Pending set, so the display is redrawn at every pass once a
// value has come. Everything else runs on the GUI thread.
class TQXNumericDisp : public TQXElement
{
    Q_OBJECT
public:
    static constexpr std::size_t UnitMaxBytes = 10;

    explicit TQXNumericDisp(QWidget *canvas);
    ~TQXNumericDisp() override;

    QLabel *TitleLabel = nullptr;
    QLabel *ValueLabel = nullptr;
    std::string Unit;
    int32_t Decimals = 2;
    bool FixedDecimals = false;
    bool ShowName = false;
    bool ShowUnit = false;
    bool ShowSource = false;

    void ShowValue() override;
    void ResetValue() override;
    void UpdateTitle() override;
    void SourceChanged() override;
    void ArrangeControls() override;
    void Duplicate() override;

    // Accessors of the property panel and the project file.
    const std::string &GetUnit() const { return Unit; }
    void SetUnit(std::string_view unit);
    int32_t GetDecimals() const { return Decimals; }
    void SetDecimals(int32_t n);
    bool GetFixedDecimals() const { return FixedDecimals; }
    void SetFixedDecimals(bool b);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    TFontDesc GetFont() const;
    void SetFont(const TFontDesc &font);
};

// The kind's section "QXNUMERICDISP", built once at start-up; later calls return the first.
TFLSet &RegisterNumericDispSection(TFLSetList &sets);
// The section registered above; null before.
TFLSet *NumericDispSection();
// A new numeric display on the run sheet's canvas.
TQXNumericDisp *CreateNumericDisp();
