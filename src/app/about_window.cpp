/*
 * Builds a top-level window with a version label, a read-only text and a close button, all placed
 * by pixel without a layout. The constructor creates the children and then calls resizeEvent()
 * itself, which is the one place that positions the text and the button. The close button only
 * hides the window, so showAbout() brings back the same object with its children intact.
 */
#include "app/about_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/program_version.h"

namespace {
// The margins below follow from this size: 700 - 16 - 671 = 13 right of the text, 437 - 56 - 370 =
// 11 below it, and 700 - 576 - 108 = 16 right of the button.
constexpr int DesignWidth = 700;
constexpr int DesignHeight = 437;
// Memo1 keeps these distances to the right and bottom edge; Button1 its distance to the right.
constexpr int MemoRight = DesignWidth - 16 - 671;
constexpr int MemoBottom = DesignHeight - 56 - 370;
constexpr int ButtonRight = DesignWidth - 576 - 108;

// Follows the two version lines.
const char *const aboutText[] = {
    "",
    "Pultaro macht aus dem PC ein Bedienpult für Mikrocontroller-Boards und andere Geräte,",
    "die über eine serielle Schnittstelle, über UDP oder über einen MQTT-Broker kurze Befehle",
    "austauschen.",
    "",
    "Ein Befehl beginnt mit \"#\", nennt einen Kanal von 0 bis 999, den Typ \"F\" (Zahl) oder",
    "\"S\" (Text) und den Wert und endet mit \";\", zum Beispiel \"#1F10;\" oder \"#25STest;\".",
    "Texte auf Kanal 0 erscheinen in der Konsole.",
    "",
    "Im Modus \"Bearbeiten\" werden Instrumente auf die Arbeitsfläche gesetzt: Analoganzeige,",
    "Digitalanzeige, Zeitdiagramm, Mehrfachzeitdiagramm, Fernanzeige, Leuchtdiode, Taster,",
    "Zeichenausgabe und Dateischreiber. Jedes Instrument liest seinen Wert über eine Formel",
    "wie \"#5+1\" oder \"min(#1;#2)\" aus den Kanälen.",
    "",
    "Ein Projekt mit seinen Instrumenten und Schnittstellen wird als Datei \"*.pulx\" gespeichert.",
    "",
    "Copyright © 2026 Pultaro-Entwickler",
    "Lizenz: GNU General Public License, Version 3 oder (nach Wahl) jede spätere Version",
    "(GPL-3.0-or-later). Pultaro ist freie Software: Es darf unter diesen Bedingungen",
    "weitergegeben und verändert werden. Es wird in der Hoffnung verbreitet, dass es nützlich",
    "ist, aber OHNE JEDE GEWÄHRLEISTUNG, auch ohne die stillschweigende Gewähr der",
    "Marktreife oder der Eignung für einen bestimmten Zweck. Den vollständigen Lizenztext",
    "enthält die Datei LICENSE der Quellen; unter Debian steht er in",
    "/usr/share/common-licenses/GPL-3.",
};
} // namespace

// Qt::Window keeps this a separate window even when a parent is given; the parent then still owns
// it.
AboutWindow::AboutWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormAbout"));
    // A window beside the main window: open or not, closing the main window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Über Pultaro"));
    resize(DesignWidth, DesignHeight);

    const QString version = QStringLiteral("V") + QString::fromLatin1(ProgramVersion);
    m_versionLabel =
        new QLabel(QStringLiteral("Pultaro ") + version + QStringLiteral(" (Vorversion)"), this);
    m_versionLabel->setObjectName(QStringLiteral("Label1"));
    QFont title = m_versionLabel->font();
    title.setBold(true);
    title.setPixelSize(20);
    m_versionLabel->setFont(title);
    // The width comes from sizeHint(), so the bold 20 pixel font has to be set before this line.
    // Resizing the window leaves the label as it is.
    m_versionLabel->setGeometry(16, 8, m_versionLabel->sizeHint().width(), 30);

    m_licenceText = new QPlainTextEdit(this);
    m_licenceText->setObjectName(QStringLiteral("Memo1"));
    m_licenceText->setFrameShape(QFrame::NoFrame);
    m_licenceText->setReadOnly(true);
    m_licenceText->setFocusPolicy(Qt::NoFocus);
    QStringList lines{QStringLiteral("Version: ") + version, QStringLiteral("Datum: 19.03.2016")};
    // The literals contain umlauts and are decoded as UTF-8.
    for (const char *line : aboutText)
        lines << QString::fromUtf8(line);
    m_licenceText->setPlainText(lines.join(QLatin1Char('\n')));

    m_closeButton = new QPushButton(QStringLiteral("Schließen"), this);
    m_closeButton->setObjectName(QStringLiteral("Button1"));
    connect(m_closeButton, &QPushButton::clicked, this, &AboutWindow::onCloseClicked);
    // The button sits over the memo's lower right corner.
    m_closeButton->raise();

    // Gives text and button their places before the first show. Null will do because the handler
    // ignores its event, but it dereferences both child pointers, so the call must come after
    // their creation.
    resizeEvent(nullptr);
}

void AboutWindow::showAbout()
{
    // show() changes nothing on a window that is already open but covered; the two calls after it
    // bring that one forward.
    show();
    raise();
    activateWindow();
}

void AboutWindow::onCloseClicked()
{
    hide(); // kept for the next time the about button is pressed
}

void AboutWindow::resizeEvent(QResizeEvent *)
{
    // The memo follows all four edges; the button keeps its top and its distance to the right.
    m_licenceText->setGeometry(16, 56, width() - 16 - MemoRight, height() - 56 - MemoBottom);
    // At 800 x 500 the text becomes 771 x 433 and the button moves to x = 676, still at y = 392.
    m_closeButton->setGeometry(width() - ButtonRight - 108, 392, 108, 34);
}
