#pragma once

// The parts the settings pages of the interface sheet are built from: panels side by side, a
// label with its field on one row, the silence threshold. GUI thread only.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>
#include <QString>
#include <QStringList>

#include <string>

#include "app/interface_sheet.h"
#include "app/poll_panel.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"

namespace settings_page {
inline constexpr BgrColor LineColor = 0x808080;
// Two panels side by side fill the notebook; a field takes the rest of its panel's width, which
// is room for a device path such as /dev/ttyUSB10.
inline constexpr int PanelGap = 18;
inline constexpr int PanelWidth = (InterfaceSheet::NotebookWidth - PanelGap) / 2;
inline constexpr int PanelHeight = 288;
inline constexpr int PanelTop = 16;
inline constexpr int RightPanelLeft = PanelWidth + PanelGap;
inline constexpr int LabelLeft = 16;
inline constexpr int FieldLeft = 96;
inline constexpr int FieldWidth = PanelWidth - FieldLeft - LabelLeft;
inline constexpr int FieldHeight = 24;

inline QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// A settings panel: $E1DEC4 with a grey line at its top and its bottom.
inline void decoratePanel(QFrame *panel, int left, int width = PanelWidth)
{
    panel->setFrameShape(QFrame::NoFrame);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, toQColor(InterfaceSheet::PanelColor));
    panel->setPalette(pal);
    panel->setAutoFillBackground(true);
    panel->setGeometry(left, PanelTop, width, PanelHeight);
    for (int y : {0, PanelHeight - 1}) {
        auto *line = new RectangleShape(panel);
        line->setPenColor(LineColor);
        line->setBrushColor(LineColor);
        line->setGeometry(0, y, width, 1);
    }
}

inline QFrame *newPanel(QWidget *page, const char *name, int left)
{
    auto *panel = new QFrame(page);
    panel->setObjectName(QString::fromLatin1(name));
    decoratePanel(panel, left);
    return panel;
}

// The requests a port sends by itself, beside the page's other panels.
inline PollPanel *newPollPanel(QWidget *page, const char *name, int left)
{
    auto *panel = new PollPanel(page, name, left, PanelTop, PanelWidth, PanelHeight);
    decoratePanel(panel, left);
    return panel;
}

inline QLabel *newLabel(QWidget *parent, const QString &text, int x, int y, bool bold = false,
                        bool italic = false)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(bold);
    f.setItalic(italic);
    label->setFont(f);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// A label with its field on one row; the label is centred on the field's height.
template <typename T> T *newField(QWidget *panel, const char *name, const QString &label, int y)
{
    QLabel *l = newLabel(panel, label, LabelLeft, y);
    l->move(LabelLeft, y + (FieldHeight - l->height()) / 2);
    auto *field = new T(panel);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(FieldLeft, y, FieldWidth, FieldHeight);
    return field;
}

inline QComboBox *newCombo(QWidget *panel, const char *name, const QString &label, int y,
                           bool editable, const QStringList &items, const QString &text)
{
    auto *box = newField<QComboBox>(panel, name, label, y);
    box->setEditable(editable);
    box->addItems(items);
    if (editable) {
        // Typed texts stay texts; they never join the list, and the list never completes them
        // ("1920" is not 19200, "com" not COM1).
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->setCurrentText(text);
    } else {
        box->setCurrentIndex(static_cast<int>(items.indexOf(text)));
    }
    return box;
}

inline QSpinBox *newSilenceBox(QWidget *panel, const char *name, int y)
{
    auto *box = newField<QSpinBox>(panel, name, QStringLiteral("Stille ab (s)"), y);
    box->setRange(0, 3600);
    box->setValue(Port::DefaultSilenceSeconds);
    box->setToolTip(QStringLiteral("Kommen so viele Sekunden keine Daten, wird der Status gelb. "
                                   "0 schaltet die Überwachung ab."));
    return box;
}
} // namespace settings_page
