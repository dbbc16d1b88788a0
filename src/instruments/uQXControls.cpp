#include "instruments/uQXControls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QThread>

#include <cmath>
#include <vector>

#include "instruments/uShape.h"

namespace {
constexpr TColor FrameGreen = 0xAFD2AE; // compiled
constexpr TColor FrameGrey = 0xC0C0C0;  // empty input
constexpr TColor FrameRed = 0xADADD3;   // failed to compile
} // namespace

std::function<void()> TQXElement::PlaceMarkersHook;

TEditHandleRef &TEditHandleRef::operator=(std::unique_ptr<TEditHandleIface> handle)
{
    reset();
    handle_ = handle.release();
    auto *object = dynamic_cast<QObject *>(handle_);
    isObject_ = object != nullptr;
    object_ = object;
    return *this;
}

TEditHandleIface *TEditHandleRef::get() const
{
    if (isObject_ && object_.isNull())
        return nullptr;
    return handle_;
}

void TEditHandleRef::reset()
{
    TEditHandleIface *handle = get();
    handle_ = nullptr;
    object_ = nullptr;
    isObject_ = false;
    delete handle;
}

TQXElement::TQXElement(QWidget *canvas) : QFrame(canvas)
{
    Kind = 0;
    setFrameShape(QFrame::NoFrame);
    setGeometry(0, 0, 0, 0);
    FrameWidth = 6;
    FrameColor = 0xC0C0C0;

    Frame = new TShape(this);
    Frame->setGeometry(rect());
    Frame->SetBrushColor(0xFFFFFF);
    Frame->SetPenColor(FrameColor);
    Frame->SetPenWidth(FrameWidth);
    Frame->show();

    StoreValue(0.0);
    SubElement = false;
}

TQXElement::~TQXElement()
{
    // Out of the lists first, so that no walk of the element list meets a half-destroyed
    // instrument; then the handle, which refers to the panel.
    ElementList().Remove(this);
    RefreshList().Remove(this);
    EditComp.reset();
}

void TQXElement::ShowCompileState()
{
    if (SubElement)
        return;
    if (Compiled)
        Frame->SetPenColor(FrameGreen);
    else if (SourceEmpty)
        Frame->SetPenColor(FrameGrey);
    else
        Frame->SetPenColor(FrameRed);
}

void TQXElement::HideCompileState()
{
    if (SubElement)
        return;
    Frame->SetPenColor(FrameColor);
}

TColor TQXElement::GetBackgroundColor() const
{
    return Frame->BrushColor();
}

void TQXElement::SetBackgroundColor(TColor c)
{
    Frame->SetBrushColor(c);
    Changed();
}

void TQXElement::Changed()
{
    if (!UpdateLock && EditComp)
        EditComp->AlignHandle();
}

void TQXElement::SetEditOnlyVisible(bool visible)
{
    setVisible(visible);
}

void TQXElement::SetUpdating(bool b)
{
    UpdateLock = b;
    if (!b)
        Changed();
}

namespace {
void placeMarkers()
{
    if (TQXElement::PlaceMarkersHook)
        TQXElement::PlaceMarkersHook();
}
} // namespace

void TQXElement::SetLeft(int v)
{
    move(v, y());
    Changed();
    placeMarkers();
}

void TQXElement::SetTop(int v)
{
    move(x(), v);
    Changed();
    placeMarkers();
}

void TQXElement::SetWidth(int v)
{
    resize(v, height());
    Changed();
    placeMarkers();
}

void TQXElement::SetHeight(int v)
{
    resize(width(), v);
    Changed();
    placeMarkers();
}

void TQXElement::SetFrameColor(TColor c)
{
    FrameColor = c;
    Frame->SetPenColor(c);
    Changed();
}

void TQXElement::SetFrameWidth(int32_t w)
{
    FrameWidth = w;
    Frame->SetPenWidth(w);
    // The kinds place their controls inside the frame, so they move before the handle redraws.
    ArrangeControls();
    Changed();
}

void TQXElement::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    Frame->setGeometry(rect());
    ArrangeControls();
}

// --- text measurement -------------------------------------------------------------------------

namespace {
// One off-screen bitmap for every measurement, so results do not depend on which screen or
// widget asks. Created on first use, which is on the GUI thread.
const QImage &measureDevice()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    static const QImage device(1, 1, QImage::Format_RGB32);
    return device;
}
} // namespace

int TextWidth(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font, &measureDevice());
    return fm.horizontalAdvance(text);
}

int LineHeight(const QFont &font)
{
    const QFontMetrics fm(font, &measureDevice());
    // The height of a line of text, as the canvas reports it for "Qg" (not the tight ink box).
    return fm.size(Qt::TextSingleLine, QStringLiteral("Qg")).height();
}

// --- picture scaling --------------------------------------------------------------------------

namespace {
struct TAccu
{
    double r = 0, g = 0, b = 0;
};

QRgb takePixel(TAccu &a)
{
    // Nearest integer, low 8 bits: a channel that rounds to 256 wraps like the original byte store.
    const auto byte = [](double v) { return int(std::lrint(v)) & 0xFF; };
    const QRgb px = qRgb(byte(a.r), byte(a.g), byte(a.b));
    a = TAccu{};
    return px;
}

// Resamples n source pixels (stride apart) into m target pixels by area averaging.
void resampleLine(const QRgb *src, int n, int srcStride, QRgb *dst, int m, int dstStride)
{
    if (n == 0 || m == 0)
        return;
    for (int i = 0; i < m; ++i)
        dst[i * dstStride] = qRgb(0, 0, 0);
    const double f = double(n) / double(m);
    TAccu acc;
    double c = f;
    double d = 0;
    int k = 0;
    const auto add = [&](int j, double weight) {
        const QRgb px = src[(j - 1) * srcStride];
        acc.r += qRed(px) * weight;
        acc.g += qGreen(px) * weight;
        acc.b += qBlue(px) * weight;
    };
    const auto write = [&] {
        const QRgb px = takePixel(acc);
        if (k < m) // rounding can never add a pixel, but a stray one must not write past the end
            dst[k * dstStride] = px;
        ++k;
        c += f;
    };
    int j = 1;
    while (j <= n) {
        if (c >= j) {
            add(j, (j - d) / f);
            if (c - j < 0.000001)
                write();
            d = j;
            ++j;
        } else {
            add(j, (c - d) / f);
            const double boundary = c;
            write();
            d = boundary;
        }
    }
}
} // namespace

QImage ScalePicture(const QImage &source, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage dest(width, height, QImage::Format_RGB32);
    dest.fill(Qt::black);
    if (source.isNull())
        return dest;
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int sw = src.width();
    const int sh = src.height();

    // Rows first, into an intermediate of the destination's width and the source's height.
    std::vector<QRgb> mid(std::size_t(width) * std::size_t(sh));
    for (int y = 0; y < sh; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        resampleLine(row, sw, 1, mid.data() + std::size_t(y) * std::size_t(width), width, 1);
    }
    // Then every column of the intermediate into the same column of the destination.
    std::vector<QRgb> column(static_cast<std::size_t>(height));
    for (int x = 0; x < width; ++x) {
        resampleLine(mid.data() + x, sh, width, column.data(), height, 1);
        for (int y = 0; y < height; ++y)
            reinterpret_cast<QRgb *>(dest.scanLine(y))[x] = column[std::size_t(y)];
    }
    return dest;
}
