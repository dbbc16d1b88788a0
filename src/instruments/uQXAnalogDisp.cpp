#include "instruments/uQXAnalogDisp.h"

#include <QLabel>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "core/uConvert.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uKindSupport.h"
#include "project/uFileLoader.h"

namespace {
TFLSet *g_section = nullptr;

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
struct TTickPositions
{
    std::vector<int> Main; // lines from (x, 4) to (x, H - 4); the last main tick included
    std::vector<int> Fine; // lines from (x, 6) to (x, H - 6)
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

TTickPositions tickPositions(int left, int right, int32_t spacing, int32_t subSpacing)
{
    TTickPositions t;
    const int64_t span = int64_t(right) - left;
    if (spacing <= 0) {
        // No divisions: the two end ticks, nothing between them (nothing to divide by).
        t.Main.push_back(left);
    } else if (spacing <= span) {
        const std::vector<int> offsets = fineOffsets(span, spacing, subSpacing);
        for (int64_t i = 0; i < spacing; ++i) {
            const int xi = int((i * span) / spacing) + left;
            t.Main.push_back(xi);
            for (const int o : offsets)
                t.Fine.push_back(xi + o);
        }
    } else {
        // More divisions than pixels: (i * span) div spacing grows by at most 1, so the main
        // ticks stand on every column from left to right - 1, and every fine tick of a division
        // stands on its main tick ((k * span) div spacing < k < subSpacing).
        const int last = span > 0 ? right - 1 : left;
        for (int x = left; x <= last; ++x) {
            t.Main.push_back(x);
            if (subSpacing >= 2)
                t.Fine.push_back(x);
        }
    }
    t.Main.push_back(right);
    return t;
}

void drawTick(QPainter &p, int x, int top, int bottom)
{
    p.drawLine(QPoint(x, top), QPoint(x, bottom));
}

QPen linePen(TColor color, int width)
{
    return QPen(QBrush(ToQColor(color)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}
} // namespace

// --- TAnalogDisp -----------------------------------------------------------------------------

TAnalogDisp::TAnalogDisp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Gauge"));
    // The picture covers the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAnalogDisp::SetGaugeValue(double x)
{
    GaugeValue = x;
    update();
}

void TAnalogDisp::Paint()
{
    update();
}

QImage TAnalogDisp::Render(int w, int h) const
{
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) // too large to allocate
        return img;
    img.fill(ToQColor(ScaleBackColor));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int left = w / 8;
    const int right = int((int64_t(7) * w) / 8);
    const int span = right - left;

    const double value = std::isnan(GaugeValue) ? MinScale : GaugeValue;
    double r = (value - MinScale) / (MaxScale - MinScale);
    if (!(r >= 0))
        r = 0;
    if (r > 1)
        r = 1;
    const int x = left + nearest(span * r);

    // The needle first: the ticks stay readable on top of it.
    p.setPen(linePen(NeedleColor, penWidth(Thickness) + 2));
    drawTick(p, x, 0, h);

    const TTickPositions ticks = tickPositions(left, right, Spacing, SubSpacing);
    p.setPen(linePen(ScaleColor, penWidth(Thickness)));
    for (const int xi : ticks.Main)
        drawTick(p, xi, 4, h - 4);
    p.setPen(linePen(ScaleColor, penWidth(SubThickness)));
    for (const int xk : ticks.Fine)
        drawTick(p, xk, 6, h - 6);
    return img;
}

void TAnalogDisp::paintEvent(QPaintEvent *)
{
    const QImage img = Render(width(), height());
    if (img.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, img);
}

// --- TQXAnalogDisp ---------------------------------------------------------------------------

TQXAnalogDisp::TQXAnalogDisp(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekAnalogDisp;
    TypeName = "QXAnalogDisp";
    InputKind = 1;
    FileSet = g_section;

    Gauge = new TAnalogDisp(this);
    Gauge->move(0, 0);
    Gauge->SetGaugeValue(0);
    resize(200, 40);

    TitleLabel = new QLabel(QStringLiteral("name"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TitleLabel->setGeometry(8, 8, width() - 16, height() - 16);
    TitleLabel->hide();
    Decimals = 2;

    auto *label0 = new QLabel(this);
    label0->setObjectName(QStringLiteral("ScaleLabel0"));
    label0->setTextFormat(Qt::PlainText);
    label0->move(0, LabelTop);
    label0->hide();
    ScaleLabels.push_back(label0);

    ArrangeControls();
    AttachEditHandle(*this);
    Refreshed = true;
    RebuildScaleLabels();
    UpdateTitle();
}

TQXAnalogDisp::~TQXAnalogDisp() = default;

void TQXAnalogDisp::ShowValue()
{
    TQXElement::ShowValue();
    if (ValueIsNumber())
        Gauge->SetGaugeValue(Value());
}

void TQXAnalogDisp::ResetValue()
{
    StoreValue(0.0);
    ShowValue();
}

void TQXAnalogDisp::UpdateTitle()
{
    if (!ShowName && !ShowUnit && !ShowSource) {
        TitleHeight = 0;
        TitleLabel->hide();
    } else {
        std::string title;
        if (ShowName)
            title = Denom;
        if (ShowUnit && !Unit.empty())
            title += " in " + Unit;
        if (ShowSource)
            title += " =" + Source;
        TitleLabel->setText(ToQString(title));
        TitleHeight = LineHeight(TitleLabel->font());
        TitleLabel->resize(TitleLabel->width(), TitleHeight);
        TitleLabel->show();
    }
    LabelHeight = ScaleLabeling ? LineHeight(ScaleLabels[0]->font()) : 0;
    ArrangeControls();
}

void TQXAnalogDisp::ArrangeControls()
{
    // Called by the base's resize handler, which can run before the controls exist.
    if (!Gauge || !TitleLabel || ScaleLabels.empty())
        return;
    const int fw = FrameWidth;
    const int w = width();
    const int h = height();
    TitleLabel->setGeometry(fw + 6, fw + 3, std::max(w - 2 * fw - 6, 0), TitleLabel->height());
    int a = h - 2 * fw;
    int gaugeTop = fw;
    if (TitleHeight != 0) {
        gaugeTop = fw + TitleHeight + 5;
        a -= TitleHeight + 5;
    }
    if (LabelHeight > 0) {
        a -= LabelHeight;
        LabelTop = a + gaugeTop;
    }
    Gauge->setGeometry(fw, gaugeTop, std::max(w - 2 * fw, 0), std::max(a, 0));
    LayoutScaleLabels();
    for (QLabel *label : ScaleLabels)
        label->move(label->x(), LabelTop);
}

int32_t TQXAnalogDisp::labelledDivisions() const
{
    // No divisions, or too many to label: the numbers of the two ends, as for one division.
    const int32_t spacing = Gauge->Spacing;
    return spacing >= 1 && spacing <= MaxLabelledDivisions ? spacing : 1;
}

void TQXAnalogDisp::RebuildScaleLabels()
{
    for (std::size_t i = 1; i < ScaleLabels.size(); ++i)
        delete ScaleLabels[i];
    ScaleLabels.resize(1);
    const int32_t n = labelledDivisions();
    for (int32_t i = 1; i <= n; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("ScaleLabel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->move(0, LabelTop);
        label->hide();
        ScaleLabels.push_back(label);
    }
}

void TQXAnalogDisp::LayoutScaleLabels()
{
    if (ScaleLabels.empty())
        return;
    for (QLabel *label : ScaleLabels)
        label->hide();
    const int fw = FrameWidth;
    const int inner = width() - 2 * fw;
    const int left = fw + inner / 8;
    const int right = fw + int((int64_t(7) * inner) / 8);
    const int span = right - left;
    const QFont font = ScaleLabels[0]->font();
    const int lineHeight = LineHeight(font);
    const auto numberText = [this](double v) {
        bool ok = false;
        return ToQString(FormatDisplayNumber(v, Decimals, false, ok));
    };
    // Labels size themselves to their text.
    const auto place = [&](QLabel *label, const QString &text, int x, int textWidth) {
        label->setText(text);
        label->setGeometry(x - textWidth / 2, label->y(), textWidth, lineHeight);
        label->setVisible(ScaleLabeling);
    };

    const QString minText = numberText(Gauge->MinScale);
    const int w0 = TextWidth(font, minText);
    place(ScaleLabels[0], minText, left, w0);

    const int32_t n = std::min<int32_t>(labelledDivisions(), int32_t(ScaleLabels.size()) - 1);
    if (n < 1)
        return;
    const double step = (Gauge->MaxScale - Gauge->MinScale) / n;
    double v = Gauge->MinScale;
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
        wi = TextWidth(font, text);
        // A number that would come within 5 pixels of its left neighbour stays hidden.
        if ((prevWidth + wi + 10) / 2 >= x - prevX)
            continue;
        place(ScaleLabels[std::size_t(i)], text, x, wi);
        prevX = x;
        prevWidth = wi;
        lastShown = i;
    }
    // The maximum is always labelled once any other number besides the minimum is, in place of
    // the last one shown before it.
    if (lastShown != n && lastShown != 0) {
        ScaleLabels[std::size_t(lastShown)]->hide();
        place(ScaleLabels[std::size_t(n)], text, x, wi);
    }
}

void TQXAnalogDisp::Duplicate()
{
    DuplicateElement(*this);
}

void TQXAnalogDisp::SetUnit(std::string_view unit)
{
    Unit = CutUtf8(unit, UnitMaxBytes);
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetShowUnit(bool b)
{
    ShowUnit = b;
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetScaleLabeling(bool b)
{
    ScaleLabeling = b;
    RebuildScaleLabels();
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetDecimals(int32_t n)
{
    Decimals = n;
    UpdateTitle();
    Changed();
}

void TQXAnalogDisp::SetMinScale(double v)
{
    Gauge->MinScale = v;
    LayoutScaleLabels();
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetMaxScale(double v)
{
    Gauge->MaxScale = v;
    LayoutScaleLabels();
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetSpacing(int32_t n)
{
    Gauge->Spacing = n;
    RebuildScaleLabels();
    LayoutScaleLabels();
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetSubSpacing(int32_t n)
{
    Gauge->SubSpacing = n;
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetThickness(double w)
{
    Gauge->Thickness = w;
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetSubThickness(double w)
{
    Gauge->SubThickness = w;
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetScaleBackColor(TColor c)
{
    Gauge->ScaleBackColor = c;
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetScaleColor(TColor c)
{
    Gauge->ScaleColor = c;
    Gauge->Paint();
    Changed();
}

void TQXAnalogDisp::SetNeedleColor(TColor c)
{
    Gauge->NeedleColor = c;
    Gauge->Paint();
    Changed();
}

TQXAnalogDisp *CreateAnalogDisp()
{
    auto *gauge = new TQXAnalogDisp(RunCanvas());
    gauge->show();
    return gauge;
}

TFLSet *AnalogDispSection()
{
    return g_section;
}

TFLSet &RegisterAnalogDispSection(TFLSetList &sets)
{
    if (g_section)
        return *g_section;
    using T = TQXAnalogDisp;
    TFLSet &set = sets.CreateSet("QXANALOGDISP", [] { return CreateAnalogDisp(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddString<T>("unit", &T::GetUnit, &T::SetUnit);
    set.AddBool<T>("showName", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddBool<T>("showUnit", &T::GetShowUnit, &T::SetShowUnit);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddBool<T>("scaleLabeling", &T::GetScaleLabeling, &T::SetScaleLabeling);
    set.AddInteger<T>("decimal", &T::GetDecimals, &T::SetDecimals);
    set.AddReal<T>("minScale", &T::GetMinScale, &T::SetMinScale);
    set.AddReal<T>("maxScale", &T::GetMaxScale, &T::SetMaxScale);
    set.AddInteger<T>("spacing", &T::GetSpacing, &T::SetSpacing);
    set.AddInteger<T>("subspacing", &T::GetSubSpacing, &T::SetSubSpacing);
    set.AddReal<T>("thickness", &T::GetThickness, &T::SetThickness);
    set.AddReal<T>("subThickness", &T::GetSubThickness, &T::SetSubThickness);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("scaleBckGndColor", &T::GetScaleBackColor, &T::SetScaleBackColor);
    set.AddColor<T>("needleColor", &T::GetNeedleColor, &T::SetNeedleColor);
    set.AddColor<T>("scaleColor", &T::GetScaleColor, &T::SetScaleColor);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_section = &set;
    return set;
}
