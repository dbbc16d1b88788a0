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
// The smallest size a text shrinks to before it no longer fits.
constexpr int MinimumFontPoints = 6;

// The largest point size from `points` down to the minimum (or `points` when that is below it)
// at which the font fits; 0 when none does. Text extents grow with the size, so a bisection
// finds it in a few measurements.
template <typename Fits> int largestFittingPoints(QFont font, int points, const Fits &fits)
{
    const auto fitsAt = [&](int size) {
        font.setPointSize(size);
        return fits(font);
    };
    int low = std::min(MinimumFontPoints, points);
    int high = points;
    if (fitsAt(high))
        return high;
    if (high <= low || !fitsAt(low))
        return 0;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fitsAt(middle) ? low : high) = middle;
    }
    return low;
}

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
    const double x = value();
    const LimitLevel level = m_limits.levelOf(x);
    if (level != m_limitLevel) {
        m_limitLevel = level;
        applyLimitLook();
    }
    bool ok = false;
    std::string text = formatDisplayNumber(x, m_decimals, m_fixedDecimals, ok);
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
    const int room = std::max(width() - 2 * fw, 0);
    int top = fw;
    int inner = std::max(height() - 2 * fw, 0);

    // A font higher than the box would cut its text at the top and bottom ("42,5" reads "42 5"):
    // both labels take the largest size up to the chosen one whose line fits the height. Where
    // not even the smallest fits inside the frame, the text covers the frame instead.
    QFont font = m_valueLabel->font();
    font.setPointSize(m_fontPoints);
    const auto fitsHeight = [&](const QFont &f) { return fontLineHeight(f) <= inner; };
    int linePoints = largestFittingPoints(font, m_fontPoints, fitsHeight);
    if (linePoints == 0) {
        top = 0;
        inner = height();
        linePoints = std::max(largestFittingPoints(font, m_fontPoints, fitsHeight),
                              std::min(MinimumFontPoints, m_fontPoints));
    }
    font.setPointSize(linePoints);

    // The value has priority: it shrinks to the width before it gives way to the overflow mark,
    // never showing a part of itself; the title gets the room the value leaves.
    QString value = m_valueText;
    const auto fitsValue = [&](const QFont &f) {
        return fontLineHeight(f) <= inner && textWidth(f, value) <= room;
    };
    int valuePoints = largestFittingPoints(font, linePoints, fitsValue);
    if (valuePoints == 0) {
        value = QString::fromLatin1(OverflowMark);
        valuePoints = std::max(largestFittingPoints(font, linePoints, fitsValue),
                               std::min(MinimumFontPoints, linePoints));
    }
    QFont valueFont = font;
    valueFont.setPointSize(valuePoints);
    const int valueWidth = std::min(textWidth(valueFont, value), room);

    QString title = m_titleText;
    int titleWidth = textWidth(font, title);
    const bool titleCut = titleWidth > room - valueWidth;
    if (titleCut) {
        // A shortened title keeps a blank's width from the value: "Temperat… -19,85" would
        // otherwise read as "Temperat…-19,85".
        titleWidth = std::max(room - valueWidth - textWidth(font, QStringLiteral(" ")), 0);
        title = elidedText(font, m_titleText, titleWidth);
    }

    if (m_valueLabel->font() != valueFont)
        m_valueLabel->setFont(valueFont);
    if (m_titleLabel->font() != font)
        m_titleLabel->setFont(font);
    if (m_valueLabel->text() != value)
        m_valueLabel->setText(value);
    if (m_titleLabel->text() != title)
        m_titleLabel->setText(title);
    m_titleLabel->setGeometry(fw, top, titleWidth, inner);
    m_valueLabel->setGeometry(fw + titleWidth, top, room - titleWidth, inner);
    // What is not shown whole can still be read when pointed at.
    const QString tip = value != m_valueText || titleCut ? m_titleText + m_valueText : QString();
    if (toolTip() != tip)
        setToolTip(tip);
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
    // The labels may show a smaller size than the one chosen (see arrangeControls); the value's
    // colour may be a limit's, the title keeps the font's.
    FontDescription font = fontDescriptionOf(*m_valueLabel);
    font.m_size = m_fontPoints;
    font.m_color = fontDescriptionOf(*m_titleLabel).m_color;
    return font;
}

void NumericDisplay::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_valueLabel, font);
    applyFontDescription(*m_titleLabel, font);
    m_fontPoints = m_valueLabel->font().pointSize();
    applyLimitLook();
    arrangeControls();
    changed();
}

void NumericDisplay::setLimit(LimitKind kind, std::optional<double> value)
{
    m_limits.set(kind, value);
    // The shown value takes its new level at once, not at the next refresh pass.
    if (valueIsNumber()) {
        const LimitLevel level = m_limits.levelOf(this->value());
        if (level != m_limitLevel) {
            m_limitLevel = level;
            applyLimitLook();
        }
    }
    changed();
}

void NumericDisplay::applyLimitLook()
{
    QPalette pal = m_valueLabel->palette();
    const bool normal = m_limitLevel == LimitLevel::Normal;
    const QColor text =
        normal ? m_titleLabel->palette().color(QPalette::WindowText) : limitTextColor(m_limitLevel);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, text);
        if (!normal)
            pal.setColor(group, QPalette::Window, limitColor(m_limitLevel));
    }
    m_valueLabel->setPalette(pal);
    m_valueLabel->setAutoFillBackground(!normal);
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
    addLimitEntries<T>(set);
    g_section = &set;
    return set;
}
