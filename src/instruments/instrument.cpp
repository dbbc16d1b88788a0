#include "instruments/instrument.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QThread>

#include <cmath>
#include <vector>

#include "instruments/rectangle_shape.h"

namespace {
constexpr BgrColor FrameGreen = 0xAFD2AE; // compiled
constexpr BgrColor FrameGrey = 0xC0C0C0;  // empty input
constexpr BgrColor FrameRed = 0xADADD3;   // failed to compile
} // namespace

std::function<void()> Instrument::placeMarkersHook;

EditHandleLink &EditHandleLink::operator=(std::unique_ptr<EditHandleInterface> handle)
{
    reset();
    m_handle = handle.release();
    auto *object = dynamic_cast<QObject *>(m_handle);
    m_isObject = object != nullptr;
    m_object = object;
    return *this;
}

EditHandleInterface *EditHandleLink::get() const
{
    if (m_isObject && m_object.isNull())
        return nullptr;
    return m_handle;
}

void EditHandleLink::reset()
{
    EditHandleInterface *handle = get();
    m_handle = nullptr;
    m_object = nullptr;
    m_isObject = false;
    delete handle;
}

Instrument::Instrument(QWidget *canvas) : QFrame(canvas)
{
    m_kind = 0;
    setFrameShape(QFrame::NoFrame);
    setMaximumSize(MaxExtent, MaxExtent);
    setGeometry(0, 0, 0, 0);
    m_frameWidth = 6;
    m_frameColor = 0xC0C0C0;

    m_frame = new RectangleShape(this);
    m_frame->setGeometry(rect());
    m_frame->setBrushColor(0xFFFFFF);
    m_frame->setPenColor(m_frameColor);
    m_frame->setPenWidth(m_frameWidth);
    m_frame->show();

    storeValue(0.0);
    m_subInstrument = false;
}

Instrument::~Instrument()
{
    // Out of the lists first, so that no walk of the element list meets a half-destroyed
    // instrument; then the handle, which refers to the panel.
    instrumentList().remove(this);
    refreshList().remove(this);
    m_editHandle.reset();
}

void Instrument::showCompileState()
{
    if (m_subInstrument)
        return;
    if (m_compiled)
        m_frame->setPenColor(FrameGreen);
    else if (m_sourceEmpty)
        m_frame->setPenColor(FrameGrey);
    else
        m_frame->setPenColor(FrameRed);
}

void Instrument::hideCompileState()
{
    if (m_subInstrument)
        return;
    m_frame->setPenColor(m_frameColor);
}

BgrColor Instrument::getBackgroundColor() const
{
    return m_frame->brushColor();
}

void Instrument::setBackgroundColor(BgrColor c)
{
    m_frame->setBrushColor(c);
    changed();
}

void Instrument::changed()
{
    if (!m_updateLock && m_editHandle)
        m_editHandle->alignHandle();
}

void Instrument::setEditOnlyVisible(bool visible)
{
    setVisible(visible);
}

void Instrument::setUpdating(bool b)
{
    m_updateLock = b;
    if (!b)
        changed();
}

namespace {
void placeMarkers()
{
    if (Instrument::placeMarkersHook)
        Instrument::placeMarkersHook();
}
} // namespace

void Instrument::setLeft(int v)
{
    move(v, y());
    changed();
    placeMarkers();
}

void Instrument::setTop(int v)
{
    move(x(), v);
    changed();
    placeMarkers();
}

void Instrument::setWidth(int v)
{
    resize(v, height());
    changed();
    placeMarkers();
}

void Instrument::setHeight(int v)
{
    resize(width(), v);
    changed();
    placeMarkers();
}

void Instrument::setFrameColor(BgrColor c)
{
    m_frameColor = c;
    m_frame->setPenColor(c);
    changed();
}

void Instrument::setFrameWidth(int32_t w)
{
    m_frameWidth = w;
    m_frame->setPenWidth(w);
    // The kinds place their controls inside the frame, so they move before the handle redraws.
    arrangeControls();
    changed();
}

void Instrument::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    m_frame->setGeometry(rect());
    arrangeControls();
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

int textWidth(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font, &measureDevice());
    return fm.horizontalAdvance(text);
}

QString elidedText(const QFont &font, const QString &text, int width)
{
    const QFontMetrics fm(font, &measureDevice());
    return fm.elidedText(text, Qt::ElideRight, std::max(width, 0));
}

int fontLineHeight(const QFont &font)
{
    const QFontMetrics fm(font, &measureDevice());
    // The height of a line of text, as the canvas reports it for "Qg" (not the tight ink box).
    return fm.size(Qt::TextSingleLine, QStringLiteral("Qg")).height();
}

// --- picture scaling --------------------------------------------------------------------------

namespace {
struct Accumulator
{
    double r = 0, g = 0, b = 0;
};

QRgb takePixel(Accumulator &a)
{
    // Nearest integer, low 8 bits: a channel that rounds to 256 wraps like the original byte store.
    const auto byte = [](double v) { return int(std::lrint(v)) & 0xFF; };
    const QRgb px = qRgb(byte(a.r), byte(a.g), byte(a.b));
    a = Accumulator{};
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
    Accumulator acc;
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

QImage scalePicture(const QImage &source, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage dest(width, height, QImage::Format_RGB32);
    if (dest.isNull()) // too large to allocate: nothing to write into
        return dest;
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
