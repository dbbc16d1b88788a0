/*
 * Builds the window that shows the version and a short description of the program, laid out in
 * fixed design coordinates that stretch with the window. The constructor creates a title, a
 * read-only text and a close button, then calls resizeEvent by hand, the one place that positions
 * the text and the button. The button only hides the widget, and ShowAbout brings the same one
 * back.
 */
#include "app/uAbout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int DesignWidth = 700;
constexpr int DesignHeight = 437;
// Memo1 keeps these distances to the right and bottom edge; Button1 its distance to the right.
constexpr int MemoRight = DesignWidth - 16 - 671;
// At the design height this is 437 - 56 - 370 = 11, and resizeEvent turns it back into 437 - 56 -
// 11 = 370. A window 100 pixels taller gives the memo 470.
constexpr int MemoBottom = DesignHeight - 56 - 370;
constexpr int ButtonRight = DesignWidth - 576 - 108;

const char *const AboutText[] = {
    "Version: V0.37",
    "Datum: 19.03.2016",
    "",
    "Pultaro macht aus dem PC ein Bedienpult für Mikrocontroller-Boards und andere Geräte,",
    "die über eine serielle Schnittstelle oder über UDP kurze Befehle austauschen.",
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
};
} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("Über Pultaro"));
    resize(DesignWidth, DesignHeight);

    Label1 = new QLabel(QStringLiteral("Pultaro V0.37 (Vorversion)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title = Label1->font();
    title.setBold(true);
    title.setPixelSize(20);
    Label1->setFont(title);
    // The width comes from the size hint, so the font has to be set first or the bold text could
    // be cut off.
    Label1->setGeometry(16, 8, Label1->sizeHint().width(), 30);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QStringList lines;
    for (const char *line : AboutText)
        lines << QString::fromUtf8(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));

    Button1 = new QPushButton(QStringLiteral("Schließen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);
    // The button sits over the memo's lower right corner.
    Button1->raise();

    // The handler ignores its argument, so null will do, but it uses Memo1 and Button1 and must
    // run after both exist.
    resizeEvent(nullptr);
}

void TFormAbout::ShowAbout()
{
    show();
    raise();
    activateWindow();
}

void TFormAbout::Button1Click()
{
    hide(); // kept for the next time the about button is pressed
}

void TFormAbout::resizeEvent(QResizeEvent *)
{
    // The memo follows all four edges; the button keeps its top and its distance to the right.
    Memo1->setGeometry(16, 56, width() - 16 - MemoRight, height() - 56 - MemoBottom);
    Button1->setGeometry(width() - ButtonRight - 108, 392, 108, 34);
}
