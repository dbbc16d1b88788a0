/*
 * Formats an element's numeric value as text beside an optional title, and registers the
 * project-file section that creates and stores such displays. Value, unit and format changes reach
 * the value label through ShowValue. Name and formula changes go through UpdateTitle, which then
 * has ArrangeControls divide the width between title and value. The section has to be registered
 * before a display is built, because the constructor takes its FileSet from it.
 */
#include "instruments/uQXNumericDisp.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

#include "core/uConvert.h"
#include "instruments/uAppContext.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uKindSupport.h"
#include "project/uFileLoader.h"

namespace {
constexpr int DefaultFontPoints = 16;

TFLSet *g_section = nullptr;

QLabel *makeLabel(QWidget *parent, const QString &name, Qt::Alignment horizontal)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Names, formulas and units are the user's texts, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(horizontal | Qt::AlignVCenter);
    QFont f = QApplication::font();
    f.setPointSize(DefaultFontPoints);
    label->setFont(f);
    return label;
}
} // namespace

TQXNumericDisp::TQXNumericDisp(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekNumericDisp;
    TypeName = "QXNumericDisp";
    InputKind = 1;
    FileSet = g_section;
    resize(200, 50);
    Decimals = 2;

    ValueLabel = makeLabel(this, QStringLiteral("ValueLabel"), Qt::AlignRight);
    // This text and the geometry are provisional; ArrangeControls and ShowValue replace them
    // before the constructor ends.
    ValueLabel->setText(QStringLiteral("0,00"));
    ValueLabel->setGeometry(8, 8, width() - 16, height() - 16);
    TitleLabel = makeLabel(this, QStringLiteral("TitleLabel"), Qt::AlignLeft);
    TitleLabel->setGeometry(8, 8, width() - 16, height() - 16);

    ArrangeControls();
    AttachEditHandle(*this);
    StoreValue(0.0);
    // A display shows a number from the start, so its first value is formatted like any other.
    TElementCore::NewValue(0.0);
    // The zero stored above is not a received value, so Pending is cleared and the refresh pass
    // leaves the display alone until one arrives.
    SetPending(false);
    Refreshed = true;
    ShowValue();
}

TQXNumericDisp::~TQXNumericDisp() = default;

// A value that is not a number, or a failed format, leaves the previous text standing. The unit
// follows the digits without a space: 12,50 with unit V is shown as 12,50V.
void TQXNumericDisp::ShowValue()
{
    // Keeps Pending set: once a value has come the display is redrawn at every refresh pass.
    if (!ValueIsNumber())
        return;
    bool ok = false;
    std::string text = FormatDisplayNumber(Value(), Decimals, FixedDecimals, ok);
    if (!ok)
        return;
    if (ShowUnit)
        text += Unit;
    ValueLabel->setText(ToQString(text));
}

// Redraws at once, so the zero appears without waiting for a refresh pass.
void TQXNumericDisp::ResetValue()
{
    StoreValue(0.0);
    ShowValue();
}

// Each shown part ends in "=", so name U and formula A1 give "U=A1=", which leads into the number.
// With both parts off or empty the title is empty. The text must be set before ArrangeControls,
// which measures it.
void TQXNumericDisp::UpdateTitle()
{
    std::string title;
    if (ShowName && !Denom.empty())
        title = Denom + "=";
    if (ShowSource && !Source.empty())
        title += Source + "=";
    TitleLabel->setText(ToQString(title));
    ArrangeControls();
}

void TQXNumericDisp::SourceChanged()
{
    UpdateTitle();
}

void TQXNumericDisp::ArrangeControls()
{
    // Called by the base's resize handler, which can run before the labels exist.
    if (!ValueLabel || !TitleLabel)
        return;
    const int fw = FrameWidth;
    // With width 200, frame width 2 and a title 40 pixels wide, the title starts at 2 and the
    // value at 42 with width 156, ending at 198, just inside the frame. The title takes what it
    // needs first; a long one shrinks the value label down to zero width, never below.
    const int inner = height() - 2 * fw;
    const int titleWidth = TextWidth(TitleLabel->font(), TitleLabel->text());
    TitleLabel->setGeometry(fw, fw, titleWidth, inner);
    ValueLabel->setGeometry(titleWidth + fw, fw, std::max(width() - 2 * fw - titleWidth, 0), inner);
}

void TQXNumericDisp::Duplicate()
{
    DuplicateElement(*this);
}

void TQXNumericDisp::SetUnit(std::string_view unit)
{
    // The limit counts UTF-8 bytes, not characters, so a unit with signs such as µ or ° holds
    // fewer than ten of them.
    Unit = CutUtf8(unit, UnitMaxBytes);
    ShowValue();
    Changed();
}

void TQXNumericDisp::SetDecimals(int32_t n)
{
    Decimals = n;
    // The current value is fed in again, so it passes through NewValue under the new setting
    // before it is redrawn.
    NewValue(Value());
    ShowValue();
    Changed();
}

void TQXNumericDisp::SetFixedDecimals(bool b)
{
    FixedDecimals = b;
    ShowValue();
    Changed();
}

void TQXNumericDisp::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

void TQXNumericDisp::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

void TQXNumericDisp::SetShowUnit(bool b)
{
    ShowUnit = b;
    ShowValue();
    Changed();
}

TFontDesc TQXNumericDisp::GetFont() const
{
    // The value label can answer for both labels because SetFont gives them the same font.
    return FontDescOf(*ValueLabel);
}

void TQXNumericDisp::SetFont(const TFontDesc &font)
{
    ApplyFontDesc(*ValueLabel, font);
    ApplyFontDesc(*TitleLabel, font);
    // The title's width depends on the font, so the split between the labels is worked out again.
    ArrangeControls();
    Changed();
}

TQXNumericDisp *CreateNumericDisp()
{
    auto *disp = new TQXNumericDisp(RunCanvas());
    // Qt does not show a child added to an already visible parent by itself.
    disp->show();
    return disp;
}

TFLSet *NumericDispSection()
{
    return g_section;
}

// A repeated call returns the existing section, so the entries are added once. The entry names are
// the keys in the project file; renaming one cuts the link to projects already saved.
TFLSet &RegisterNumericDispSection(TFLSetList &sets)
{
    if (g_section)
        return *g_section;
    using T = TQXNumericDisp;
    TFLSet &set = sets.CreateSet("QXNUMERICDISP", [] { return CreateNumericDisp(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddString<T>("unit", &T::GetUnit, &T::SetUnit);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddBool<T>("showName", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddBool<T>("showUnit", &T::GetShowUnit, &T::SetShowUnit);
    set.AddInteger<T>("decimal", &T::GetDecimals, &T::SetDecimals);
    set.AddBool<T>("fixedDecimal", &T::GetFixedDecimals, &T::SetFixedDecimals);
    set.AddFont<T>("font", &T::GetFont, &T::SetFont);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_section = &set;
    return set;
}
