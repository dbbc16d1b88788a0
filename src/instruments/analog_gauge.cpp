#include "instruments/analog_gauge.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_section = nullptr;

// Pen widths come from user settings; beyond this a tick would cover any real gauge anyway.
constexpr int MaxPenWidth = 1000;

// nearest(x): the nearest integer, a tie going to the even one (the default rounding mode).
int nearest(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

int penWidth(double thickness)
{
    if (!(thickness >= 0)) // also NaN
        return 0;
    return std::min(nearest(std::min(thickness, double(MaxPenWidth))), MaxPenWidth);
}

// Where the ticks of a scale from left to right with the given divisions stand. All ticks share
// one colour, so drawing a position twice changes nothing: positions that the exact loops would
// visit many times are visited once, which keeps absurd division counts (typed into the property
// panel) from freezing the program while the picture stays exactly that of the loops.
struct TickPositions
{
    std::vector<int> main; // lines from (x, 4) to (x, H - 4); the last main tick included
    std::vector<int> fine; // lines from (x, 6) to (x, H - 6)
};

// The offsets ((k * span) div spacing) div subSpacing for k from 1 to subSpacing - 1, the same
// in every division.
std::vector<int> fineOffsets(int64_t span, int64_t spacing, int64_t subSpacing)
{
    std::vector<int> offsets;
    if (subSpacing < 2)
        return offsets;
    const auto offset = [&](int64_t k) { return int(((k * span) / spacing) / subSpacing); };
    const int64_t maxStep = span / spacing + 1; // (k * span) div spacing grows by at most this
    if (subSpacing - 1 <= maxStep + 2) {
        for (int64_t k = 1; k <= subSpacing - 1; ++k)
            offsets.push_back(offset(k));
    } else {
        // Steps smaller than subSpacing: the offsets run through every integer between the
        // first and the last.
        for (int o = offset(1); o <= offset(subSpacing - 1); ++o)
            offsets.push_back(o);
    }
    return offsets;
}

TickPositions tickPositions(int left, int right, int32_t spacing, int32_t subSpacing)
{
    TickPositions t;
    const int64_t span = int64_t(right) - left;
    if (spacing <= 0) {
        // No divisions: the two end ticks, nothing between them (nothing to divide by).
        t.main.push_back(left);
    } else if (spacing <= span) {
        const std::vector<int> offsets = fineOffsets(span, spacing, subSpacing);
        for (int64_t i = 0; i < spacing; ++i) {
            const int xi = int((i * span) / spacing) + left;
            t.main.push_back(xi);
            for (const int o : offsets)
                t.fine.push_back(xi + o);
        }
    } else {
        // More divisions than pixels: (i * span) div spacing grows by at most 1, so the main
        // ticks stand on every column from left to right - 1, and every fine tick of a division
        // stands on its main tick ((k * span) div spacing < k < subSpacing).
        const int last = span > 0 ? right - 1 : left;
        for (int x = left; x <= last; ++x) {
            t.main.push_back(x);
            if (subSpacing >= 2)
                t.fine.push_back(x);
        }
    }
    t.main.push_back(right);
    return t;
}

void drawTick(QPainter &p, int x, int top, int bottom)
{
    p.drawLine(QPoint(x, top), QPoint(x, bottom));
}

QPen linePen(BgrColor color, int width)
{
    return QPen(QBrush(toQColor(color)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}
} // namespace

// --- GaugeFace -----------------------------------------------------------------------------

GaugeFace::GaugeFace(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Gauge"));
    // The picture covers the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeFace::setGaugeValue(double x)
{
    m_gaugeValue = x;
    update();
}

void GaugeFace::paint()
{
    update();
}

QImage GaugeFace::renderFace(int w, int h) const
{
    return renderFace(w, h, QRect(0, 0, w, h));
}

QImage GaugeFace::renderFace(int w, int h, const QRect &part) const
{
    const QRect shown = part & QRect(0, 0, w, h);
    if (shown.isEmpty())
        return {};
    QImage img(shown.size(), QImage::Format_RGB32);
    if (img.isNull()) // too large to allocate
        return img;
    img.fill(toQColor(m_scaleBackColor));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-shown.topLeft());

    const int left = w / 8;
    const int right = int((int64_t(7) * w) / 8);
    const int span = right - left;

    // The position of a value on the scale, kept within its ends.
    const auto position = [&](double value) {
        double r = (value - m_minScale) / (m_maxScale - m_minScale);
        if (!(r >= 0))
            r = 0;
        if (r > 1)
            r = 1;
        return left + nearest(span * r);
    };
    const int x = position(std::isnan(m_gaugeValue) ? m_minScale : m_gaugeValue);

    // The stretches beyond the limits under everything else, in the lower third.
    const int bandHeight = std::max(h / 3, 3);
    for (const LimitBand &band : limitBands(m_limits, m_minScale, m_maxScale)) {
        const int a = position(band.from);
        const int b = position(band.to);
        p.fillRect(QRect(std::min(a, b), h - bandHeight, std::abs(b - a), bandHeight),
                   limitColor(band.level));
    }

    // The needle first: the ticks stay readable on top of it.
    p.setPen(linePen(m_needleColor, penWidth(m_thickness) + 2));
    drawTick(p, x, 0, h);

    const TickPositions ticks = tickPositions(left, right, m_spacing, m_subSpacing);
    p.setPen(linePen(m_scaleColor, penWidth(m_thickness)));
    for (const int xi : ticks.main)
        drawTick(p, xi, 4, h - 4);
    p.setPen(linePen(m_scaleColor, penWidth(m_subThickness)));
    for (const int xk : ticks.fine)
        drawTick(p, xk, 6, h - 6);
    return img;
}

void GaugeFace::paintEvent(QPaintEvent *e)
{
    const QRect part = e->rect() & rect();
    const QImage img = renderFace(width(), height(), part);
    if (img.isNull())
        return;
    QPainter p(this);
    p.drawImage(part.topLeft(), img);
}

// --- AnalogGauge ---------------------------------------------------------------------------

AnalogGauge::AnalogGauge(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindAnalogGauge;
    m_typeName = "QXAnalogDisp";
    m_inputKind = InputFormula;
    m_fileSet = g_section;

    m_gauge = new GaugeFace(this);
    m_gauge->move(0, 0);
    m_gauge->setGaugeValue(0);
    resize(200, 40);

    m_titleLabel = new QLabel(QStringLiteral("name"), this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setGeometry(8, 8, width() - 16, height() - 16);
    m_titleLabel->hide();
    m_decimals = 2;

    auto *label0 = new QLabel(this);
    label0->setObjectName(QStringLiteral("ScaleLabel0"));
    label0->setTextFormat(Qt::PlainText);
    label0->move(0, m_labelTop);
    label0->hide();
    m_scaleLabels.push_back(label0);

    arrangeControls();
    attachEditHandle(*this);
    m_refreshed = true;
    rebuildScaleLabels();
    updateTitle();
}

AnalogGauge::~AnalogGauge() = default;

void AnalogGauge::showValue()
{
    Instrument::showValue();
    if (valueIsNumber())
        m_gauge->setGaugeValue(value());
}

void AnalogGauge::resetValue()
{
    storeValue(0.0);
    showValue();
}

void AnalogGauge::updateTitle()
{
    if (!m_showName && !m_showUnit && !m_showSource) {
        m_titleHeight = 0;
        m_titleLabel->hide();
    } else {
        std::string title;
        if (m_showName)
            title = m_name;
        if (m_showUnit && !m_unit.empty())
            title += " in " + m_unit;
        if (m_showSource)
            title += " =" + m_source;
        m_titleLabel->setText(toQString(title));
        m_titleHeight = fontLineHeight(m_titleLabel->font());
        m_titleLabel->resize(m_titleLabel->width(), m_titleHeight);
        m_titleLabel->show();
    }
    m_labelHeight = m_scaleLabeling ? fontLineHeight(m_scaleLabels[0]->font()) : 0;
    arrangeControls();
}

void AnalogGauge::arrangeControls()
{
    // Called by the base's resize handler, which can run before the controls exist.
    if (!m_gauge || !m_titleLabel || m_scaleLabels.empty())
        return;
    const int fw = m_frameWidth;
    const int w = width();
    const int h = height();
    m_titleLabel->setGeometry(fw + 6, fw + 3, std::max(w - 2 * fw - 6, 0), m_titleLabel->height());
    int a = h - 2 * fw;
    int gaugeTop = fw;
    if (m_titleHeight != 0) {
        gaugeTop = fw + m_titleHeight + 5;
        a -= m_titleHeight + 5;
    }
    if (m_labelHeight > 0) {
        a -= m_labelHeight;
        m_labelTop = a + gaugeTop;
    }
    m_gauge->setGeometry(fw, gaugeTop, std::max(w - 2 * fw, 0), std::max(a, 0));
    layoutScaleLabels();
    for (QLabel *label : m_scaleLabels)
        label->move(label->x(), m_labelTop);
}

int32_t AnalogGauge::labelledDivisions() const
{
    // No divisions, or too many to label: the numbers of the two ends, as for one division.
    const int32_t spacing = m_gauge->m_spacing;
    return spacing >= 1 && spacing <= MaxLabelledDivisions ? spacing : 1;
}

void AnalogGauge::rebuildScaleLabels()
{
    for (std::size_t i = 1; i < m_scaleLabels.size(); ++i)
        delete m_scaleLabels[i];
    m_scaleLabels.resize(1);
    const int32_t n = labelledDivisions();
    for (int32_t i = 1; i <= n; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("ScaleLabel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->move(0, m_labelTop);
        label->hide();
        m_scaleLabels.push_back(label);
    }
}

void AnalogGauge::layoutScaleLabels()
{
    if (m_scaleLabels.empty())
        return;
    for (QLabel *label : m_scaleLabels)
        label->hide();
    const int fw = m_frameWidth;
    const int inner = width() - 2 * fw;
    const int left = fw + inner / 8;
    const int right = fw + int((int64_t(7) * inner) / 8);
    const int span = right - left;
    const QFont font = m_scaleLabels[0]->font();
    const int lineHeight = fontLineHeight(font);
    const auto numberText = [this](double v) {
        bool ok = false;
        return toQString(formatDisplayNumber(v, m_decimals, false, ok));
    };
    // Labels size themselves to their text.
    const auto place = [&](QLabel *label, const QString &text, int x, int textWidth) {
        label->setText(text);
        label->setGeometry(x - textWidth / 2, label->y(), textWidth, lineHeight);
        label->setVisible(m_scaleLabeling);
    };

    const QString minText = numberText(m_gauge->m_minScale);
    const int w0 = textWidth(font, minText);
    place(m_scaleLabels[0], minText, left, w0);

    const int32_t n = std::min<int32_t>(labelledDivisions(), int32_t(m_scaleLabels.size()) - 1);
    if (n < 1)
        return;
    const double step = (m_gauge->m_maxScale - m_gauge->m_minScale) / n;
    double v = m_gauge->m_minScale;
    int prevX = left;
    int prevWidth = w0;
    int32_t lastShown = 0;
    int x = left;
    int wi = 0;
    QString text;
    for (int32_t i = 1; i <= n; ++i) {
        v += step;
        x = int((int64_t(i) * span) / n) + left;
        text = numberText(v);
        wi = textWidth(font, text);
        // A number that would come within 5 pixels of its left neighbour stays hidden.
        if ((prevWidth + wi + 10) / 2 >= x - prevX)
            continue;
        place(m_scaleLabels[std::size_t(i)], text, x, wi);
        prevX = x;
        prevWidth = wi;
        lastShown = i;
    }
    // The maximum is always labelled once any other number besides the minimum is, in place of
    // the last one shown before it.
    if (lastShown != n && lastShown != 0) {
        m_scaleLabels[std::size_t(lastShown)]->hide();
        place(m_scaleLabels[std::size_t(n)], text, x, wi);
    }
}

void AnalogGauge::duplicate()
{
    duplicateInstrument(*this);
}

void AnalogGauge::setUnit(std::string_view unit)
{
    m_unit = cutUtf8(unit, UnitMaxBytes);
    updateTitle();
    changed();
}

void AnalogGauge::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void AnalogGauge::setShowUnit(bool b)
{
    m_showUnit = b;
    updateTitle();
    changed();
}

void AnalogGauge::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

void AnalogGauge::setScaleLabeling(bool b)
{
    m_scaleLabeling = b;
    rebuildScaleLabels();
    updateTitle();
    changed();
}

void AnalogGauge::setDecimals(int32_t n)
{
    m_decimals = n;
    updateTitle();
    changed();
}

void AnalogGauge::setMinScale(double v)
{
    m_gauge->m_minScale = v;
    layoutScaleLabels();
    m_gauge->paint();
    changed();
}

void AnalogGauge::setMaxScale(double v)
{
    m_gauge->m_maxScale = v;
    layoutScaleLabels();
    m_gauge->paint();
    changed();
}

void AnalogGauge::setSpacing(int32_t n)
{
    m_gauge->m_spacing = n;
    rebuildScaleLabels();
    layoutScaleLabels();
    m_gauge->paint();
    changed();
}

void AnalogGauge::setSubSpacing(int32_t n)
{
    m_gauge->m_subSpacing = n;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setThickness(double w)
{
    m_gauge->m_thickness = w;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setSubThickness(double w)
{
    m_gauge->m_subThickness = w;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setScaleBackColor(BgrColor c)
{
    m_gauge->m_scaleBackColor = c;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setScaleColor(BgrColor c)
{
    m_gauge->m_scaleColor = c;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setNeedleColor(BgrColor c)
{
    m_gauge->m_needleColor = c;
    m_gauge->paint();
    changed();
}

void AnalogGauge::setLimit(LimitKind kind, std::optional<double> value)
{
    m_gauge->m_limits.set(kind, value);
    m_gauge->paint();
    changed();
}

AnalogGauge *createAnalogGauge()
{
    auto *gauge = new AnalogGauge(runCanvas());
    gauge->show();
    return gauge;
}

SectionDefinition *analogGaugeSection()
{
    return g_section;
}

SectionDefinition &registerAnalogGaugeSection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = AnalogGauge;
    SectionDefinition &set = sets.createSet("QXANALOGDISP", [] { return createAnalogGauge(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addString<T>("unit", &T::getUnit, &T::setUnit);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addBool<T>("showUnit", &T::getShowUnit, &T::setShowUnit);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addBool<T>("scaleLabeling", &T::getScaleLabeling, &T::setScaleLabeling);
    set.addInteger<T>("decimal", &T::getDecimals, &T::setDecimals);
    set.addReal<T>("minScale", &T::getMinScale, &T::setMinScale);
    set.addReal<T>("maxScale", &T::getMaxScale, &T::setMaxScale);
    set.addInteger<T>("spacing", &T::getSpacing, &T::setSpacing);
    set.addInteger<T>("subspacing", &T::getSubSpacing, &T::setSubSpacing);
    set.addReal<T>("thickness", &T::getThickness, &T::setThickness);
    set.addReal<T>("subThickness", &T::getSubThickness, &T::setSubThickness);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("scaleBckGndColor", &T::getScaleBackColor, &T::setScaleBackColor);
    set.addColor<T>("needleColor", &T::getNeedleColor, &T::setNeedleColor);
    set.addColor<T>("scaleColor", &T::getScaleColor, &T::setScaleColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    addLimitEntries<T>(set);
    g_section = &set;
    return set;
}
