/*
 * Lets the user type a text and send it as one command frame to the output channel of the
 * instrument's formula. The button and the Enter key both end in sendText, which checks the
 * connection and the compile state, sends, and hands the frame to the repeater. Title changes run
 * through updateTitle, which sets the title height and then calls arrangeControls to lay out the
 * band, box and button. The section registered at the end reads and writes the instrument through
 * its getters and setters, and must exist before a sender is constructed, because the constructor
 * copies its pointer.
 */
#include "instruments/text_sender.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

#include "core/protocol_core.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "instruments/pictures.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "instruments/send_repeater.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_section = nullptr;
constexpr BgrColor BandColor = 0x707070;
constexpr BgrColor GlyphTransparent = 0xDDDDDD;
constexpr int BlinkHeight = 6;

// The picture scaled to s x s with its transparent colour cleared. The last one made is kept:
// the instruments of a project mostly share one size.
QPixmap buttonGlyph(const QImage &source, int s, QImage &glyph)
{
    // One entry shared by the senders, keyed by source picture and size. It keeps the scaled
    // picture as well as the cleared one, because the caller needs the former in glyph to
    // recognise the size next time.
    static struct
    {
        qint64 sourceKey = 0;
        int size = 0;
        QImage glyph;
        QImage cleared;
    } last;
    if (last.size == s && last.sourceKey == source.cacheKey() && !source.isNull()) {
        glyph = last.glyph;
        return QPixmap::fromImage(last.cleared);
    }
    glyph = scalePicture(source, s, s);
    // On failure the cache stays as it was and glyph is null, so its size matches no wanted size
    // and the next layout tries again.
    if (glyph.isNull())
        return {};
    QImage argb = glyph.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is masked off here and in the comparison below, so a pixel is matched by its
    // colour alone. Writing 0 makes it fully transparent.
    const QRgb transparent = toQColor(GlyphTransparent).rgb() & 0xFFFFFFu;
    for (int y = 0; y < argb.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == transparent)
                line[x] = 0;
    }
    last = {source.cacheKey(), s, glyph, argb};
    return QPixmap::fromImage(argb);
}
} // namespace

TextSender::TextSender(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindTextSender;
    m_typeName = "QXStringSend";
    m_inputKind = InputOutputChannel;
    m_fileSet = g_section;
    setMaximumSize(MaxExtent, MaxHeight);
    resize(200, 50);
    const int w = width();
    const int h = height();

    m_editFrame = new RectangleShape(this);
    m_editFrame->setObjectName(QStringLiteral("EditFrame"));
    m_editFrame->setBrushColor(BandColor);
    m_editFrame->setPenColor(BandColor);
    // The geometries given here are provisional; arrangeControls replaces them once the four child
    // widgets exist, and returns early before that.
    m_editFrame->setGeometry(6, 6, w - 12, h - 12);

    m_glyphSource = loadPicture(QStringLiteral("ausgang4"));

    m_sendButton = new QPushButton(this);
    m_sendButton->setObjectName(QStringLiteral("SendButton"));
    m_sendButton->setGeometry(8, 8, w - 16, h - 16);
    connect(m_sendButton, &QPushButton::clicked, this, &TextSender::sendText);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_edit->setFrame(false);
    m_edit->setGeometry(8, 8, w - 16, h - 16);
    m_edit->installEventFilter(this);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    // Plain text keeps a name or formula containing characters such as "<" from being read as rich
    // text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->hide();

    arrangeControls();
    m_repeater = new SendRepeater(this);
    attachEditHandle(*this);
    m_refreshed = false;
}

TextSender::~TextSender() = default;

// Return and the keypad's Enter are separate key codes, so both are tested. Returning true keeps
// the key from the line edit; other events go on to the base class.
bool TextSender::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sendText();
            return true; // swallowed
        }
    }
    return Instrument::eventFilter(watched, event);
}

void TextSender::sendText()
{
    ProtocolCore *core = appProtocolCore();
    // The connection is tested before the formula, so a sender that is both offline and uncompiled
    // blinks NotConnected. Either early return leaves the repeater's held frame untouched.
    if (!core || !core->m_connected) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::NotConnected);
        return;
    }
    if (!m_compiled) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::Invalid);
        return;
    }
    SendBlink::create(this, width(), BlinkHeight, SendBlink::Sent);
    // As typed: neither escaped nor checked.
    std::string frame = "#" + std::to_string(m_targetChannel) + "S" + getEditText() + ";";
    // Channel 3 with the text "on" gives "#3Son;", and an empty box still sends "#3S;". Sending
    // comes before hold, since the move below gives the string away.
    core->send(frame);
    // The text sent stays the one repeated, whatever is typed afterwards, until the next send.
    m_repeater->hold(std::move(frame));
}

void TextSender::updateTitle()
{
    std::string title;
    if (m_showName && !m_name.empty())
        title = m_name + " ";
    if (m_showSource && !m_source.empty())
        title += "=> " + m_source;
    m_titleLabel->setText(toQString(title));
    // The flags decide, not the text: with a flag set and an empty name or source, the title line
    // still takes up its height. The height must be stored before arrangeControls reads it.
    if (m_showName || m_showSource) {
        m_titleHeight = fontLineHeight(m_titleLabel->font());
        m_titleLabel->show();
    } else {
        m_titleHeight = 0;
        m_titleLabel->hide();
    }
    arrangeControls();
}

void TextSender::sourceChanged()
{
    updateTitle();
}

void TextSender::arrangeControls()
{
    if (!m_editFrame || !m_edit || !m_sendButton || !m_titleLabel)
        return;
    const int fw = m_frameWidth;
    const int w = width();
    const int h = height();
    const int th = m_titleHeight;

    const int bandWidth = w - 2 * fw;
    m_titleLabel->setGeometry(fw + 6, fw + 3, std::max(w - 2 * fw - 6, 0), std::max(th, 0));
    int bandTop = fw;
    int bandHeight = h - 2 * fw;
    // The band gives up the title's height plus 5 pixels. With height 50, frame 2 and a 16 pixel
    // title it starts at 23 and is 25 high.
    if (th > 0) {
        bandTop = fw + th + 5;
        bandHeight = h - bandTop - fw;
    }
    m_editFrame->setGeometry(fw, bandTop, std::max(bandWidth, 0), std::max(bandHeight, 0));

    // The box gets what the square button leaves. With a 200 x 50 instrument, frame 2 and no
    // title, the band is 196 x 46, the box 149 wide and the button 48 x 48 at x = 151. The button
    // thus stands one pixel over the band at the top, right and bottom. A narrow instrument can
    // make this negative, hence the clamps to 0 below.
    const int editWidth = bandWidth - bandHeight - 1;
    m_edit->setGeometry(fw + 1, bandTop + 1, std::max(editWidth, 0), std::max(bandHeight - 2, 0));

    // A square button at the right end of the band.
    const int side = bandHeight + 2;
    m_sendButton->setGeometry(editWidth + fw, bandTop - 1, std::max(side, 0), std::max(side, 0));

    const int s = side - 4;
    if (s > 0) {
        // Scaled only when its size changes: most calls come from setters that move nothing.
        if (m_glyph.size() != QSize(s, s)) {
            m_sendButton->setIcon(buttonGlyph(m_glyphSource, s, m_glyph));
            m_sendButton->setIconSize(QSize(s, s));
        }
    } else {
        // Forgetting the glyph makes the size test fail when there is room again, so the icon is
        // set anew.
        m_glyph = QImage();
        m_sendButton->setIcon(QIcon());
    }
}

void TextSender::duplicate()
{
    duplicateInstrument(*this);
}

void TextSender::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

void TextSender::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

FontDescription TextSender::fontDescription() const
{
    // Font and text colour are kept by the line edit itself, so there is no second copy to hold in
    // step.
    return fontDescriptionOf(*m_edit, QPalette::Text);
}

void TextSender::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_edit, font);
    changed();
}

BgrColor TextSender::getEditColor() const
{
    return fromQColor(m_edit->palette().color(QPalette::Base));
}

void TextSender::setEditColor(BgrColor c)
{
    // The palette is changed in a copy and set back, which preserves its other colours, including
    // the text colour of the font description.
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, toQColor(c));
    m_edit->setPalette(pal);
    changed();
}

std::string TextSender::getEditText() const
{
    return m_edit->text().toStdString();
}

int32_t TextSender::getRepeatPeriod() const
{
    return m_repeater->getPeriodMs();
}

void TextSender::setRepeatPeriod(int32_t ms)
{
    m_repeater->setPeriodMs(ms);
    changed();
}

void TextSender::setEditText(std::string_view text)
{
    // Changes the box alone: nothing is sent, and a frame already held for repeating stays the
    // same.
    m_edit->setText(toQString(text));
    changed();
}

TextSender *createTextSender()
{
    auto *sender = new TextSender(runCanvas());
    // Qt leaves a child hidden when it is added to a parent that is already visible, so it has to
    // be shown explicitly.
    sender->show();
    return sender;
}

SectionDefinition *textSenderSection()
{
    return g_section;
}

SectionDefinition &registerTextSenderSection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = TextSender;
    // The keys are the names used for the section's entries, so renaming one breaks the match with
    // projects already saved. The position and size entries each join two getter and setter pairs.
    SectionDefinition &set = sets.createSet("QXSTRINGSEND", [] { return createTextSender(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("editBackColor", &T::getEditColor, &T::setEditColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    set.addString<T>("edittext", &T::getEditText, &T::setEditText);
    set.addInteger<T>("repeatMs", &T::getRepeatPeriod, &T::setRepeatPeriod);
    // Stored after the entries are added; from here on the guard above returns this section and
    // new senders pick it up.
    g_section = &set;
    return set;
}
