/*
 * Shows the latest text of one channel in a wrapped QLabel and registers the properties of this
 * kind. The placeholder is stored through newText like a received text, so showValue has one path
 * for both: it copies textValue into the label and lets fitAlignment choose the alignment. Changes
 * of size, frame or font also end in fitAlignment, since each can decide whether the text still
 * fits. The section must be registered before the first label is made, because the constructor
 * copies the section pointer into m_fileSet.
 */
#include "instruments/remote_label.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "project/project_file.h"

namespace {
constexpr int DefaultFontPoints = 12;
SectionDefinition *g_section = nullptr;
} // namespace

RemoteLabel::RemoteLabel(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindRemoteLabel;
    m_typeName = "QXRemoteLabel";
    m_inputKind = InputTextChannel;
    m_fileSet = g_section;
    resize(200, 50);

    m_textLabel = new QLabel(QString::fromUtf8(EmptyText), this);
    m_textLabel->setObjectName(QStringLiteral("TextLabel"));
    // The device's text is shown as it came, never as markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    QFont f = QApplication::font();
    f.setPointSize(DefaultFontPoints);
    m_textLabel->setFont(f);
    // Only a first geometry; arrangeControls below replaces it with one inset by the frame width.
    m_textLabel->setGeometry(8, 8, width() - 16, height() - 16);

    arrangeControls();
    attachEditHandle(*this);
    newText(EmptyText);
    setPending(false);
    m_refreshed = true;
    showValue();
}

RemoteLabel::~RemoteLabel() = default;

void RemoteLabel::showValue()
{
    // Keeps Pending set, as the refresh pass expects of this kind.
    if (!valueIsNumber()) {
        m_textLabel->setText(toQString(textValue()));
        fitAlignment();
    }
}

// heightForWidth gives the height of the text wrapped at the present width: in a label 34 pixels
// high, a text that needs 60 starts at the top and one that needs 30 stays centred.
void RemoteLabel::fitAlignment()
{
    // A text taller than the label starts at its top and is cut at the bottom, so that its
    // beginning is readable; a text that fits stays centred both ways.
    const bool tooTall = m_textLabel->heightForWidth(m_textLabel->width()) > m_textLabel->height();
    m_textLabel->setAlignment(tooTall ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
}

void RemoteLabel::resetValue()
{
    newText(m_emptyText);
    showValue();
}

void RemoteLabel::setEmptyText(std::string_view text)
{
    // Copied before m_emptyText is overwritten, because the test below asks whether the label
    // still shows the old placeholder.
    const std::string previous = m_emptyText;
    m_emptyText = cutUtf8(text, EmptyTextMaxBytes);
    // Set in edit mode or while loading: a label that shows its placeholder shows the new one.
    if (!valueIsNumber() && textValue() == previous) {
        newText(m_emptyText);
        showValue();
    }
    changed();
}

void RemoteLabel::arrangeControls()
{
    if (!m_textLabel)
        return;
    const int fw = m_frameWidth;
    // At 200 x 50 with a frame of 3 the label gets 194 x 44; a frame wider than half the widget
    // gives 0, not a negative size.
    m_textLabel->setGeometry(fw, fw, std::max(width() - 2 * fw, 0), std::max(height() - 2 * fw, 0));
    fitAlignment();
}

void RemoteLabel::duplicate()
{
    duplicateInstrument(*this);
}

FontDescription RemoteLabel::fontDescription() const
{
    return fontDescriptionOf(*m_textLabel);
}

void RemoteLabel::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_textLabel, font);
    fitAlignment();
    changed();
}

RemoteLabel *createRemoteLabel()
{
    auto *label = new RemoteLabel(runCanvas());
    label->show();
    return label;
}

SectionDefinition *remoteLabelSection()
{
    return g_section;
}

SectionDefinition &registerRemoteLabelSection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = RemoteLabel;
    SectionDefinition &set = sets.createSet("QXREMOTELABEL", [] { return createRemoteLabel(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    // Goes through setEmptyText, so a longer text is cut here as well.
    set.addString<T>("emptyText", &T::getEmptyText, &T::setEmptyText);
    g_section = &set;
    return set;
}
