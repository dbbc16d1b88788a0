// The two settings pages of the interface sheet and the list of the system's serial ports.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QStringList>

#include <array>
#include <string>

#include "app/uInterfaceSheet.h"
#include "core/uConvert.h"
#include "core/uTrace.h"
#include "instruments/uColors.h"
#include "instruments/uShape.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {
constexpr TColor LineColor = 0x808080;
constexpr int PanelWidth = 232;
constexpr int PanelHeight = 288;
constexpr int PanelTop = 16;
// The right panel starts at 232 + 18 = 250 and ends at 482, inside the notebook's width of 514.
constexpr int RightPanelLeft = PanelWidth + 18;
constexpr int LabelLeft = 16;
constexpr int FieldLeft = 96;
// A field ends at 96 + 120 = 216, which leaves 16 pixels to the panel's right edge, as much as
// LabelLeft leaves on the left.
constexpr int FieldWidth = 120;
constexpr int FieldHeight = 24;

// The parity letters in the order of the entries of ComboBoxParity.
constexpr std::array<char, 5> ParityLetters = {'N', 'E', 'O', 'M', 'S'};

QString FromStd(const std::string &s)
{
    // The length is passed explicitly, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string ToStd(const QString &s)
{
    // The array must stay a named local while its bytes are copied. Its size counts UTF-8 bytes,
    // not characters: "ä" is one character but two bytes.
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// A settings panel: $E1DEC4 with a grey line at its top and its bottom.
QFrame *NewPanel(QWidget *page, const char *name, int left)
{
    auto *panel = new QFrame(page);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, ToQColor(TInterfaceSheet::PanelColor));
    panel->setPalette(pal);
    // A plain child widget does not paint its Window colour unless it is told to fill its
    // background.
    panel->setAutoFillBackground(true);
    panel->setGeometry(left, PanelTop, PanelWidth, PanelHeight);
    // The lines lie at y 0 and 287, the first and last pixel rows of the panel.
    for (int y : {0, PanelHeight - 1}) {
        auto *line = new TShape(panel);
        line->SetPenColor(LineColor);
        line->SetBrushColor(LineColor);
        line->setGeometry(0, y, PanelWidth, 1);
    }
    return panel;
}

QLabel *NewLabel(QWidget *parent, const QString &text, int x, int y, bool bold = false,
                 bool italic = false)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(bold);
    f.setItalic(italic);
    label->setFont(f);
    // The labels are in no layout, so their size is set here. This comes after setFont because the
    // size depends on the font, and NewField relies on the resulting height.
    label->adjustSize();
    label->move(x, y);
    return label;
}

// A label with its field on one row; the label is centred on the field's height.
template <typename T> T *NewField(QWidget *panel, const char *name, const QString &label, int y)
{
    QLabel *l = NewLabel(panel, label, LabelLeft, y);
    // The height is known only once the label exists. A label 16 high in the row at 48 moves to 48
    // + (24 - 16) / 2 = 52.
    l->move(LabelLeft, y + (FieldHeight - l->height()) / 2);
    auto *field = new T(panel);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(FieldLeft, y, FieldWidth, FieldHeight);
    return field;
}

QComboBox *NewCombo(QWidget *panel, const char *name, const QString &label, int y, bool editable,
                    const QStringList &items, const QString &text)
{
    auto *box = NewField<QComboBox>(panel, name, label, y);
    // Must come before setCurrentText: in a box that is not editable, that call only picks a
    // matching entry. It also creates the line edit the page builders connect to; in a fixed box
    // lineEdit() is null.
    box->setEditable(editable);
    box->addItems(items);
    if (editable) {
        // Typed texts stay texts; they never join the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCurrentText(text);
    } else {
        // A text missing from the items gives -1, which selects nothing; ComboBoxEditingDone skips
        // a fixed box in that state.
        box->setCurrentIndex(static_cast<int>(items.indexOf(text)));
    }
    return box;
}
} // namespace

void TInterfaceSheet::BuildComPage()
{
    // Created without a parent; addWidget hands the page to Notebook1, which then owns it.
    PageComPort = new QWidget;
    PageComPort->setObjectName(QStringLiteral("PageComPort"));
    Notebook1->addWidget(PageComPort);

    QFrame *settings = NewPanel(PageComPort, "PanelComSettings", 0);
    NewLabel(settings, QStringLiteral("Serielle Schnittstelle"), LabelLeft, 12, true);
    // COM1 to COM20 are only suggestions: the box is editable, so other names can be typed.
    QStringList ports;
    for (int i = 1; i <= 20; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    ComboBoxPort =
        NewCombo(settings, "ComboBoxPort", QStringLiteral("Port"), 48, true, ports, "COM1");
    const QStringList rates = {"300",   "600",    "1200",   "2400",   "4800",
                               "7200",  "9600",   "14400",  "19200",  "38400",
                               "57600", "115200", "230400", "460800", "921600"};
    ComboBoxBaudrate = NewCombo(settings, "ComboBoxBaudrate", QStringLiteral("Baudrate"), 88, true,
                                rates, "115200");
    // The entry order is part of the mapping: index 0 means 7 bits and index 1 means 8, both when
    // the port is read and when it is written.
    ComboBoxDatenbit = NewCombo(settings, "ComboBoxDatenbit", QStringLiteral("Datenbit"), 128,
                                false, {"7", "8"}, "8");
    // The entries must keep the order of ParityLetters: "Ungerade" at index 2 is written to the
    // port as 'O'.
    ComboBoxParity =
        NewCombo(settings, "ComboBoxParity", QStringLiteral("Parität"), 168, false,
                 {QStringLiteral("Keine"), QStringLiteral("Gerade"), QStringLiteral("Ungerade"),
                  QStringLiteral("Markierung"), QStringLiteral("Leerzeichen")},
                 QStringLiteral("Keine"));
    // The port holds 0 for the entry "1" and 2 for the entry "2".
    ComboBoxStoppbit = NewCombo(settings, "ComboBoxStoppbit", QStringLiteral("Stoppbit"), 208,
                                false, {"1", "2"}, "1");
    // Leaving a typed field or choosing an entry writes all five into the port.
    for (QComboBox *box : {ComboBoxPort, ComboBoxBaudrate})
        connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                &TInterfaceSheet::ComboBoxEditingDone);
    // activated comes only from the user, not from setCurrentIndex or setCurrentText.
    // ComPortSettingUpdate can therefore fill the boxes one by one without a half-filled page
    // being written back.
    for (QComboBox *box :
         {ComboBoxPort, ComboBoxBaudrate, ComboBoxDatenbit, ComboBoxParity, ComboBoxStoppbit})
        connect(box, &QComboBox::activated, this, &TInterfaceSheet::ComboBoxEditingDone);

    QFrame *available = NewPanel(PageComPort, "PanelAvailablePorts", RightPanelLeft);
    NewLabel(available, QStringLiteral("Verfügbare Schnittstellen"), LabelLeft, 12, true);
    Memo1 = new QPlainTextEdit(available);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("-"));
    Memo1->setGeometry(LabelLeft, 48, PanelWidth - 2 * LabelLeft, 176);
    ButtonRefresh = new QPushButton(QStringLiteral("Aktualisieren"), available);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    ButtonRefresh->setGeometry(LabelLeft, 240, 110, 28);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TInterfaceSheet::ButtonRefreshClick);
}

void TInterfaceSheet::BuildUDPPage()
{
    PageUDPPort = new QWidget;
    PageUDPPort->setObjectName(QStringLiteral("PageUDPPort"));
    Notebook1->addWidget(PageUDPPort);

    QFrame *panel = NewPanel(PageUDPPort, "PanelUDPSettings", 0);
    NewLabel(panel, QStringLiteral("UDP Socket"), LabelLeft, 12, true);
    NewLabel(panel, QStringLiteral("Eigene Adresse"), LabelLeft, 44, false, true);
    // Both address boxes have no entries and serve as typed fields, so the editingFinished signals
    // of the four line edits are enough to catch a change.
    ComboBoxUDPLocalIP = NewCombo(panel, "ComboBoxUDPLocalIP", QStringLiteral("IP-Adresse"), 68,
                                  true, {}, QStringLiteral("192.168.2.8"));
    EditUDPLocalPort = NewField<QLineEdit>(panel, "EditUDPLocalPort", QStringLiteral("Port"), 100);
    EditUDPLocalPort->setText(QStringLiteral("15005"));
    NewLabel(panel, QStringLiteral("Gegenstelle"), LabelLeft, 148, false, true);
    ComboBoxUDPClientIP = NewCombo(panel, "ComboBoxUDPClientIP", QStringLiteral("IP-Adresse"), 172,
                                   true, {}, QStringLiteral("192.168.2.8"));
    EditUDPClientPort =
        NewField<QLineEdit>(panel, "EditUDPClientPort", QStringLiteral("Port"), 204);
    EditUDPClientPort->setText(QStringLiteral("15005"));
    for (QLineEdit *edit : {ComboBoxUDPLocalIP->lineEdit(), EditUDPLocalPort,
                            ComboBoxUDPClientIP->lineEdit(), EditUDPClientPort})
        connect(edit, &QLineEdit::editingFinished, this,
                &TInterfaceSheet::ParamsUDPPortEditingDone);
}

void TInterfaceSheet::ComPortSettingUpdate()
{
    // Null unless a serial tile is selected. Select sets selected_ before it calls this, so the
    // page shows the new tile's port.
    const TComPort *p = SelectedComPort();
    if (!p)
        return;
    ComboBoxPort->setCurrentText(FromStd(p->PortName));
    ComboBoxBaudrate->setCurrentText(QString::number(p->Baudrate));
    // A value the list does not offer leaves the field as it is.
    if (p->DataBits == 7 || p->DataBits == 8)
        ComboBoxDatenbit->setCurrentIndex(p->DataBits - 7);
    // The position in ParityLetters is the entry index: 'E' matches at 1 and shows "Gerade".
    for (std::size_t i = 0; i < ParityLetters.size(); ++i)
        if (p->Parity == ParityLetters[i])
            ComboBoxParity->setCurrentIndex(static_cast<int>(i));
    // 0 / 2 gives index 0 and 2 / 2 gives index 1. The test keeps out 1, which integer division
    // would also turn into index 0.
    if (p->StopBits == 0 || p->StopBits == 2)
        ComboBoxStoppbit->setCurrentIndex(p->StopBits / 2);
}

void TInterfaceSheet::ComboBoxEditingDone()
{
    // The fields belong to whichever port selected_ names at this moment, which is why Select
    // moves the focus before it changes selected_.
    TComPort *p = SelectedComPort();
    if (!p)
        return;
    p->SetPortName(ToStd(ComboBoxPort->currentText()));
    // Digits only; anything else keeps the port's rate and leaves the typed text in the field.
    bool ok = false;
    const int32_t rate = StrToIntCheck(ToStd(ComboBoxBaudrate->currentText()), ok);
    if (ok)
        p->SetBaudrate(rate);
    // Reverses the mapping of ComPortSettingUpdate; an index of -1 means no entry is chosen and
    // keeps the port's value.
    if (ComboBoxDatenbit->currentIndex() >= 0)
        p->SetDataBits(ComboBoxDatenbit->currentIndex() == 0 ? 7 : 8);
    const int parity = ComboBoxParity->currentIndex();
    // The range check guards the array access, as -1 is a possible index. SetParity gets a text of
    // one letter, for example "N" for index 0.
    if (parity >= 0 && parity < static_cast<int>(ParityLetters.size()))
        p->SetParity(std::string(1, ParityLetters[static_cast<std::size_t>(parity)]));
    if (ComboBoxStoppbit->currentIndex() >= 0)
        p->SetStopBits(ComboBoxStoppbit->currentIndex() == 0 ? 0 : 2);
    // Refreshes the tile's line from the port. selected_ cannot be null here, because
    // SelectedComPort found its port through it.
    selected_->UpdateText();
}

void TInterfaceSheet::UDPSettingUpdate()
{
    // Addresses and port numbers are held as text, so they pass through without conversion.
    // Setting them by code does not emit editingFinished, so nothing is written back while the
    // page fills.
    const TUDPPort *p = SelectedUDPPort();
    if (!p)
        return;
    ComboBoxUDPLocalIP->setCurrentText(FromStd(p->LocalIp));
    EditUDPLocalPort->setText(FromStd(p->LocalPort));
    ComboBoxUDPClientIP->setCurrentText(FromStd(p->ClientIp));
    EditUDPClientPort->setText(FromStd(p->ClientPort));
}

void TInterfaceSheet::ParamsUDPPortEditingDone()
{
    TUDPPort *p = SelectedUDPPort();
    if (!p)
        return;
    // Taken as typed; only the socket judges them when connecting.
    p->SetLocalIp(ToStd(ComboBoxUDPLocalIP->currentText()));
    p->SetLocalPort(ToStd(EditUDPLocalPort->text()));
    p->SetClientIp(ToStd(ComboBoxUDPClientIP->currentText()));
    p->SetClientPort(ToStd(EditUDPClientPort->text()));
    // The tile shows these settings too and would keep the old ones without this call.
    selected_->UpdateText();
}

void TInterfaceSheet::UpdatePorts()
{
    // A PortNames function, if set, replaces the system query; it must use the same
    // comma-separated form.
    const QString list = PortNames ? PortNames() : SerialPortNames();
    PTRACE << "Available Ports:";
    PTRACE << list;
    QStringList lines;
    // Tested before the split, because splitting an empty text gives one empty name instead of
    // none.
    if (list.isEmpty()) {
        lines << QStringLiteral("Keine Schnittstellen verfügbar");
    } else {
        const QStringList names = list.split(QLatin1Char(','));
        // At most MaxListedPorts names are shown, so of 120 names the first 100 appear and the
        // rest are dropped.
        for (qsizetype i = 0; i < names.size() && i < MaxListedPorts; ++i) {
            PTRACE << "/" << names[i] << "/";
            lines << names[i];
        }
    }
    // Replaces the whole text, so names from an earlier refresh do not linger.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TInterfaceSheet::ButtonRefreshClick()
{
    UpdatePorts();
}

QString SerialPortNames()
{
    // Two ports give a text such as "COM3,COM5". With no ports the result is empty, the case
    // UpdatePorts answers with its own message.
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names.join(QLatin1Char(','));
}
