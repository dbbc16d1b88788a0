/*
 * Shows each configured port as a tile with an icon, a title and a detail line. The base
 * constructor enters the tile in the sheet's list and the destructor takes it out through the
 * sheet, so the sheet must outlive its tiles. Clicks and the Delete key are passed on to the
 * sheet, which selects and deletes. The serial and UDP variants set kind, title and picture, and
 * build the detail text from their own port type.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <string>

#include "app/uInterfaceSheet.h"
#include "app/uResources.h"
#include "core/uTrace.h"
#include "instruments/uColors.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {
QString FromStd(const std::string &s)
{
    // The length is passed along, so an empty string or one with a zero byte inside is taken
    // whole.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Labels and icon let the mouse through, so a click anywhere on the tile selects it.
void PassMouse(QWidget *w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}
} // namespace

TPortBox::TPortBox(TInterfaceSheet &sheet, TQXPort &port, QWidget *parent)
    : QFrame(parent), Port(&port), sheet_(sheet)
{
    PTRACE << "createPB";
    // The tile joins the list before StackTop is called with it below, so StackTop works on a list
    // that already contains this tile.
    sheet_.tiles_.push_back(this);

    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    SetColor(NormalColor);
    // Click focus: a field being edited on the settings page is finished (and written into its
    // port) before the click selects another tile.
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(0, sheet_.StackTop(*this), TInterfaceSheet::TileAreaWidth, TileHeight);

    Icon = new QLabel(this);
    Icon->setObjectName(QStringLiteral("Icon"));
    Icon->setGeometry(5, 20, 44, 12);
    PassMouse(Icon);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setGeometry(55, 5, 30, 20);
    PassMouse(TitleLabel);

    DetailLabel = new QLabel(this);
    DetailLabel->setObjectName(QStringLiteral("DetailLabel"));
    // Only a position is set here; the size follows from adjustSize in UpdateText whenever the
    // text changes.
    DetailLabel->move(55, 30);
    PassMouse(DetailLabel);
}

TPortBox::~TPortBox()
{
    // The derived part is already destroyed here, so RemoveTile can rely only on the base members
    // and the pointer.
    sheet_.RemoveTile(this);
}

void TPortBox::SetColor(TColor c)
{
    // The palette colour becomes visible because the constructor turned on autoFillBackground.
    color_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    setPalette(pal);
}

void TPortBox::SetIcon(const QString &picture)
{
    Icon->setPixmap(QPixmap::fromImage(LoadPicture(picture)));
}

void TPortBox::mousePressEvent(QMouseEvent *e)
{
    sheet_.Select(*this);
    e->accept();
}

void TPortBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() != Qt::Key_Delete) {
        QFrame::keyPressEvent(e);
        return;
    }
    // The sheet is the context object of the queued call, so the call is dropped if the sheet is
    // destroyed first. The lambda holds no pointer to this tile.
    e->accept();
    // Deleting the port destroys this tile, which must not happen inside its own event handler.
    QMetaObject::invokeMethod(
        &sheet_, [s = &sheet_] { s->DeleteMarked(); }, Qt::QueuedConnection);
}

TPBCom::TPBCom(TInterfaceSheet &sheet, TComPort &port, QWidget *parent)
    : TPortBox(sheet, port, parent)
{
    Kind = 1;
    TitleLabel->setText(QStringLiteral("Serielle Schnittstelle"));
    TitleLabel->adjustSize();
    SetIcon(QStringLiteral("44x12_COM"));
}

void TPBCom::UpdateText()
{
    // The unchecked cast holds because the constructor accepts only a TComPort. A port COM3 at
    // 9600 gives "COM3 | 9600 |".
    const auto &p = static_cast<const TComPort &>(*Port);
    DetailLabel->setText(FromStd(p.PortName) + QStringLiteral(" | ") + QString::number(p.Baudrate) +
                         QStringLiteral(" |"));
    DetailLabel->adjustSize();
}

TPBUDP::TPBUDP(TInterfaceSheet &sheet, TUDPPort &port, QWidget *parent)
    : TPortBox(sheet, port, parent)
{
    Kind = 2;
    TitleLabel->setText(QStringLiteral("IP/UDP Socket"));
    TitleLabel->adjustSize();
    SetIcon(QStringLiteral("44x12_UDP"));
}

void TPBUDP::UpdateText()
{
    const auto &p = static_cast<const TUDPPort &>(*Port);
    DetailLabel->setText(FromStd(p.LocalIp) + QStringLiteral(" /") + FromStd(p.LocalPort) +
                         QStringLiteral(" | ") + FromStd(p.ClientIp) + QStringLiteral(" /") +
                         FromStd(p.ClientPort) + QStringLiteral(" |"));
    DetailLabel->adjustSize();
}
