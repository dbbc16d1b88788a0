#include "instruments/numeric_display.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "project/project_file.h"

namespace {
constexpr int DefaultFontPoints = 16;

SectionDefinition *g_section = nullptr;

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

NumericDisplay::NumericDisplay(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindNumericDisplay;
    m_typeName = "QXNumericDisp";
    m_inputKind = InputFormula;
    m_fileSet = g_section;
    resize(200, 50);
    m_decimals = 2;

    m_valueLabel = makeLabel(this, QStringLiteral("ValueLabel"), Qt::AlignRight);
    m_valueText = QStringLiteral("0,00");
    m_valueLabel->setText(m_valueText);
    m_valueLabel->setGeometry(8, 8, width() - 16, height() - 16);
    m_titleLabel = makeLabel(this, QStringLiteral("TitleLabel"), Qt::AlignLeft);
    m_titleLabel->setGeometry(8, 8, width() - 16, height() - 16);

    arrangeControls();
    storeValue(0.0);
    // A display shows a number from the start, so its first value is formatted like any other.
    InstrumentCore::newValue(0.0);
    setPending(false);
    m_refreshed = true;
    showValue();
    // Last, so that the edit handle's picture shows the formatted value.
    attachEditHandle(*this);
}

NumericDisplay::~NumericDisplay() = default;

void NumericDisplay::showValue()
{
    // Keeps Pending set: once a value has come the display is redrawn at every refresh pass.
    if (!valueIsNumber())
        return;
    bool ok = false;
    std::string text = formatDisplayNumber(value(), m_decimals, m_fixedDecimals, ok);
    if (!ok)
        return;
    if (m_showUnit)
        text += m_unit;
    const QString shown = toQString(text);
    if (shown == m_valueText)
        return;
    m_valueText = shown;
    arrangeControls();
}

void NumericDisplay::resetValue()
{
    storeValue(0.0);
    showValue();
}

void NumericDisplay::updateTitle()
{
    std::string title;
    if (m_showName && !m_name.empty())
        title = m_name + "=";
    if (m_showSource && !m_source.empty())
        title += m_source + "=";
    m_titleText = toQString(title);
    arrangeControls();
}

void NumericDisplay::sourceChanged()
{
    updateTitle();
}

void NumericDisplay::arrangeControls()
{
    // Called by the base's resize handler, which can run before the labels exist.
    if (!m_valueLabel || !m_titleLabel)
        return;
    const int fw = m_frameWidth;
    const int inner = height() - 2 * fw;
    const int room = std::max(width() - 2 * fw, 0);

    // The value has priority: the title gets the room the value leaves and is shortened with
    // "…"; a value that does not fit even alone shows the overflow mark, never a part of itself.
    QString value = m_valueText;
    int valueWidth = textWidth(m_valueLabel->font(), value);
    if (valueWidth > room) {
        value = QString::fromLatin1(OverflowMark);
        valueWidth = room;
    }
    QString title = m_titleText;
    int titleWidth = textWidth(m_titleLabel->font(), title);
    if (titleWidth > room - valueWidth) {
        titleWidth = room - valueWidth;
        title = elidedText(m_titleLabel->font(), m_titleText, titleWidth);
    }
    if (m_valueLabel->text() != value)
        m_valueLabel->setText(value);
    if (m_titleLabel->text() != title)
        m_titleLabel->setText(title);
    m_titleLabel->setGeometry(fw, fw, titleWidth, inner);
    m_valueLabel->setGeometry(fw + titleWidth, fw, room - titleWidth, inner);
}

void NumericDisplay::duplicate()
{
    duplicateInstrument(*this);
}

void NumericDisplay::setUnit(std::string_view unit)
{
    m_unit = cutUtf8(unit, UnitMaxBytes);
    showValue();
    changed();
}

void NumericDisplay::setDecimals(int32_t n)
{
    m_decimals = n;
    newValue(value());
    showValue();
    changed();
}

void NumericDisplay::setFixedDecimals(bool b)
{
    m_fixedDecimals = b;
    showValue();
    changed();
}

void NumericDisplay::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void NumericDisplay::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

void NumericDisplay::setShowUnit(bool b)
{
    m_showUnit = b;
    showValue();
    changed();
}

FontDescription NumericDisplay::fontDescription() const
{
    return fontDescriptionOf(*m_valueLabel);
}

void NumericDisplay::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_valueLabel, font);
    applyFontDescription(*m_titleLabel, font);
    arrangeControls();
    changed();
}

NumericDisplay *createNumericDisplay()
{
    auto *display = new NumericDisplay(runCanvas());
    display->show();
    return display;
}

SectionDefinition *numericDisplaySection()
{
    return g_section;
}

SectionDefinition &registerNumericDisplaySection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = NumericDisplay;
    SectionDefinition &set = sets.createSet("QXNUMERICDISP", [] { return createNumericDisplay(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addString<T>("unit", &T::getUnit, &T::setUnit);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addBool<T>("showUnit", &T::getShowUnit, &T::setShowUnit);
    set.addInteger<T>("decimal", &T::getDecimals, &T::setDecimals);
    set.addBool<T>("fixedDecimal", &T::getFixedDecimals, &T::setFixedDecimals);
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    g_section = &set;
    return set;
}
