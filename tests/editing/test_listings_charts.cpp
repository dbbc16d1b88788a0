// The property listings of the time chart, the four-curve time chart and the file recorder:
// their rows as the user sees them, and edits reaching the real instruments. With
// PULTARO_RENDER_DIR set each listing is saved there as a picture.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../instruments/kind_test_util.h"
#include "editing/listings.h"
#include "editing/property_editor.h"
#include "editing/property_form.h"
#include "instruments/file_recorder.h"
#include "instruments/multi_time_chart.h"
#include "instruments/project_folder.h"
#include "instruments/time_chart.h"

namespace {

// A row as the user reads it: its class and its captions (labels, then check boxes, in the
// order the row made them).
struct RowText
{
    // Compared with the row's object name, not with its C++ type.
    const char *rowClass;
    std::vector<QString> texts;
};

// Reads direct children only and skips everything that is neither label nor check box. Line edits
// and the help memo therefore add nothing, and a description row comes out empty.
std::vector<QString> captions(QWidget *row)
{
    std::vector<QString> texts;
    for (QObject *child : row->children()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            texts.push_back(label->text());
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            texts.push_back(box->text());
    }
    return texts;
}

// Both stand for rows without captions; two names keep the tables readable. They are defined above
// the tables because objects in one file are initialised from top to bottom, and the tables copy
// them.
const std::vector<QString> Line{};
const std::vector<QString> Help{};

// Captions of a formula row in creation order: the caption, the check box, then the "=" label. For
// example, input("Eingang", "Zeigen") gives "Eingang", "Zeigen", "=".
std::vector<QString> input(const QString &caption, const QString &check)
{
    return {caption, check, "="};
}

// The position in this table, counted from 0, is the index the edit test passes to rowAt: the
// sample period is at 9, the time range at 11, the divisions at 14 and the curve colour at 21.
const std::vector<RowText> TimeChartRows = {
    {"TEEETitel", {"Zeitdiagramm"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", input("Eingang", "Zeigen")},
    {"TEEEZeichenUAuswahl", {"Einheit", "Zeigen"}},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Position", "X =", "Y ="}},
    {"TEEEIntPaar", {"Abmaße", "Breite", "Höhe"}},
    {"TEEELinie", Line},
    {"TEEERealFeld", {"Abtastperiode/Sek"}},
    {"TEEELinie", Line},
    {"TEEERealPaar", {"Zeitskala X", "Min", "Max"}},
    {"TEEERealPaar", {"Werteskala Y", "Min", "Max"}},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Skalenteilung", "Zeit X", "Wert Y"}},
    {"TEEELinie", Line},
    {"OptionalRealPair", {"Warnung unten", "Warnung oben"}},
    {"OptionalRealPair", {"Alarm unten", "Alarm oben"}},
    {"TEEELinie", Line},
    {"TEEEFarbe", {"Hintergrundfarbe"}},
    {"TEEEFarbe", {"Kurvenhintergrund"}},
    {"TEEEFarbe", {"Farbe Messkurve"}},
    {"TEEEFarbe", {"Rahmenfarbe"}},
    {"TEEEIntFeld", {"Rahmenbreite"}},
    {"TEEELinie", Line},
    {"TEEEBeschreibung", Help},
    {"TEEELinie", Line},
};

// The four inputs are at 3 to 6 and the four curve colours at 24 to 27. The edit test computes
// these positions from the curve number, so each group must stay together and in order.
const std::vector<RowText> MultiTimeChartRows = {
    {"TEEETitel", {"Mehrfach-Zeitdiagramm"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", input("Eingang Kanal 1", "Aktiv")},
    {"TEEEEingangUAuswahl", input("Eingang Kanal 2", "Aktiv")},
    {"TEEEEingangUAuswahl", input("Eingang Kanal 3", "Aktiv")},
    {"TEEEEingangUAuswahl", input("Eingang Kanal 4", "Aktiv")},
    {"TEEEZeichenUAuswahl", {"Einheit", "Zeigen"}},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Position", "X =", "Y ="}},
    {"TEEEIntPaar", {"Abmaße", "Breite", "Höhe"}},
    {"TEEELinie", Line},
    {"TEEERealFeld", {"Abtastperiode/Sek"}},
    {"TEEELinie", Line},
    {"TEEERealPaar", {"Zeitskala X", "Min", "Max"}},
    {"TEEERealPaar", {"Werteskala Y", "Min", "Max"}},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Skalenteilung", "Zeit X", "Wert Y"}},
    {"TEEELinie", Line},
    {"OptionalRealPair", {"Warnung unten", "Warnung oben"}},
    {"OptionalRealPair", {"Alarm unten", "Alarm oben"}},
    {"TEEELinie", Line},
    {"TEEEFarbe", {"Hintergrundfarbe"}},
    {"TEEEFarbe", {"Kurvenhintergrund"}},
    {"TEEEFarbe", {"Farbe Messkurve 1"}},
    {"TEEEFarbe", {"Farbe Messkurve 2"}},
    {"TEEEFarbe", {"Farbe Messkurve 3"}},
    {"TEEEFarbe", {"Farbe Messkurve 4"}},
    {"TEEEFarbe", {"Rahmenfarbe"}},
    {"TEEEIntFeld", {"Rahmenbreite"}},
    {"TEEELinie", Line},
    {"TEEEBeschreibung", Help},
    {"TEEELinie", Line},
};

// The file name is at 8. The check boxes are at 10 to 12 and at 14 and 15, with a separator line
// at 13 between the two groups.
const std::vector<RowText> FileRecorderRows = {
    {"TEEETitel", {"Dateirekorder"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", input("Eingang", "Zeigen")},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Position", "X =", "Y ="}},
    {"TEEEIntPaar", {"Abmaße", "Breite", "Höhe"}},
    {"TEEELinie", Line},
    {"TEEEDateiauswahl", {"Dateiname"}},
    {"TEEELinie", Line},
    {"TEEEAuswahlFeld", {"Nummerierung", "Aufzeichnen"}},
    {"TEEEAuswahlFeld", {"Zeitstempel", "Aufzeichnen"}},
    {"TEEEAuswahlFeld", {"Datum/Uhrzeit", "Aufzeichnen"}},
    {"TEEELinie", Line},
    {"TEEEAuswahlFeld", {"Dateiformat", "csv-kompatibel"}},
    {"TEEEAuswahlFeld", {"Tagesdateien", "Neue Datei um 0 Uhr"}},
    {"TEEELinie", Line},
    {"TEEEBeschreibung", Help},
    {"TEEELinie", Line},
};

// Joins a kind with its expected rows and help box. The help text is kept here because the row
// tables hold only captions.
struct ListingCase
{
    // Used in failure messages and as part of the picture's file name, for example
    // "listing_timechart_top.png".
    const char *name;
    int32_t kind;
    // Points to one of the tables above, which exist for the whole run, so nothing has to be
    // freed.
    const std::vector<RowText> *rows;
    int helpHeight;
    const char *helpText;
};

// The order matters: the rendering test pairs these entries by position with its own array of
// chart, multi chart and recorder.
const ListingCase listingCases[] = {
    {"timechart", KindTimeChart, &TimeChartRows, 180,
     "Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
     "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
     "\"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist keine Aktualisierung über "
     "den Eingang in gleichem Maße erforderlich.\n"
     "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""},
    {"multitimechart", KindMultiTimeChart, &MultiTimeChartRows, 160,
     "Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich aus der "
     "jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
     "\"Abtastperiode\" (in Sekunden).\n"
     "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""},
    {"filerec", KindFileRecorder, &FileRecorderRows, 220,
     "Schreibt eingehende numerische Werte in Datei. Optional können die Werte durchnummeriert "
     "werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. Nach dem Öffnen des "
     "Projekts und nach \"Werte löschen\" wird die Datei überschrieben. Ansonsten werden "
     "bei mehrmaligem Verbinden die Werte jeweils angehängt.\n"
     "Die Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim Öffnen der Datei mit "
     "Tabellenkalkulationen."},
};

// The main window's property panel with the three listings built as at start-up, and one
// instrument of each kind on the run canvas. Charts sample only when a test drives them.
class ChartListingsTest : public KindTest
{
protected:
    QWidget m_window;
    QFrame *m_panel = nullptr;
    // Handed by address to both charts and the recorder, so their time comes from this clock and
    // not from the system.
    ManualTickClock m_clock{1000};
    TimeChart *m_chart = nullptr;
    MultiTimeChart *m_multi = nullptr;
    FileRecorder *m_recorder = nullptr;
    // The project folder is a global setting that one test changes. Its old value is kept here and
    // put back in TearDown.
    QString m_savedFolder;

    void SetUp() override
    {
        // The base fixture comes first, since the instruments made below need its canvas as their
        // parent.
        KindTest::SetUp();
        // German number format, set before the rows exist, makes the decimal comma the expected
        // form: the sample period reads "0,2" and "0,5" is understood as 0.5.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_savedFolder = projectFolder();
        m_window.resize(400, 463);
        m_panel = new QFrame(&m_window);
        m_panel->setObjectName(QStringLiteral("PanelProperties"));
        // The panel fills the window exactly, so a picture of it shows the same area the window
        // gives the listing.
        m_panel->setGeometry(0, 0, 400, 463);
        new PropertyForm(m_panel);
        buildTimeChartListing();
        buildMultiTimeChartListing();
        buildFileRecorderListing();
        m_chart = new TimeChart(&m_canvas, SamplerSetup{&m_clock, true});
        m_multi = new MultiTimeChart(&m_canvas, SamplerSetup{&m_clock, true});
        m_recorder = new FileRecorder(&m_canvas, &m_clock);
        // Messages are swallowed, because a message box would wait for a click that does not come
        // in an unattended run.
        PropertyEditor::showMessage = [](const QString &) {};
        // By default the file dialog acts as if the user had cancelled it. A test that needs a
        // chosen file puts its own function here.
        RowDialogs::chooseSaveFile = [](QWidget *, const QString &, const QString &) {
            return std::nullopt;
        };
        // The window is really shown so that Qt lays out and polishes the rows before their sizes
        // are measured.
        m_window.show();
    }

    // Undoes SetUp from the top: listings go while the instruments they may be showing still
    // exist, and the base fixture cleans up last. Folder and locale are global and would otherwise
    // affect later tests.
    void TearDown() override
    {
        PropertyEditor::destroyListings();
        setProjectFolder(m_savedFolder);
        QLocale::setDefault(QLocale::c());
        KindTest::TearDown();
    }

    // Returns nullptr in three cases: no listing for the kind, a position past the end, or a row
    // of another class. One ASSERT_TRUE over the pointers in a test therefore covers them all.
    template <class Row> Row *rowAt(int32_t kind, std::size_t index)
    {
        PropertyListing *l = PropertyEditor::listingFor(kind);
        if (l == nullptr || index >= l->m_entries.size())
            return nullptr;
        return dynamic_cast<Row *>(l->m_entries[index]);
    }

    // Typing a text and pressing Enter, as the user finishes an edit.
    static void enter(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->setText(text);
        // setText does not emit editingFinished, so the signal is sent by hand. No key event is
        // involved, and the row's handler has run when this returns.
        emit edit->editingFinished();
    }
};

TEST_F(ChartListingsTest, ListingsShowTheirRowsInOrder)
{
    for (const ListingCase &c : listingCases) {
        SCOPED_TRACE(c.name);
        PropertyListing *l = PropertyEditor::listingFor(c.kind);
        ASSERT_NE(l, nullptr);
        // Must stop the test if the sizes differ, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(l->m_entries.size(), c.rows->size());
        for (std::size_t i = 0; i < c.rows->size(); ++i) {
            const RowText &want = (*c.rows)[i];
            // The trace counts rows from 1; subtract one to get the index for rowAt.
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_EQ(l->m_entries[i]->objectName(), QLatin1String(want.rowClass));
            EXPECT_EQ(captions(l->m_entries[i]), want.texts);
        }
        // The help row stands just before the closing line, so it is found from the end and works
        // for listings of different length.
        auto *help = dynamic_cast<HelpTextRow *>(l->m_entries[l->m_entries.size() - 2]);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->m_memo->toPlainText(), QString::fromUtf8(c.helpText));
        // This is the height of the memo itself, not of the row around it.
        EXPECT_EQ(help->m_memo->height(), c.helpHeight);
    }
}

// Every listing is drawn in full: no caption cut off or running into the field beside it.
TEST_F(ChartListingsTest, ListingsRenderWithCaptionsInFull)
{
    // Same order as listingCases, since both are read with the index n.
    Instrument *instruments[] = {m_chart, m_multi, m_recorder};
    // Unset and empty mean the same here: the checks still run, but no pictures are written.
    const QByteArray dir = qgetenv("PULTARO_RENDER_DIR");
    for (std::size_t n = 0; n < std::size(listingCases); ++n) {
        const ListingCase &c = listingCases[n];
        SCOPED_TRACE(c.name);
        PropertyEditor::showFor(instruments[n]);
        // Lets pending layout and paint events run, so the geometry read below is the final one.
        QApplication::processEvents();
        PropertyListing *l = PropertyEditor::listingFor(c.kind);
        ASSERT_NE(l, nullptr);
        for (PropertyRow *row : l->m_entries) {
            // The texts themselves, not the labels' fixed places, must stay clear of each
            // other and of the fields.
            const auto textRect = [](QLabel *label) {
                // Uses the width the text needs and not the width the label was given. A label at
                // x = 10 that is 200 wide but needs only 80 for its text counts as reaching from
                // 10 to 90, so a field may overlap its empty part.
                return QRect(label->pos(), QSize(label->sizeHint().width(), label->height()));
            };
            for (QLabel *label : row->findChildren<QLabel *>()) {
                // A label narrower than its size hint would have its text cut off.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                // Both rectangles are in the coordinates of the parent widget, so they can be
                // compared when label and field sit side by side in the same row.
                for (QLineEdit *edit : row->findChildren<QLineEdit *>())
                    EXPECT_FALSE(textRect(label).intersects(edit->geometry()))
                        << label->text().toStdString();
                // The label itself is let through, as its rectangle would overlap with itself.
                for (QLabel *other : row->findChildren<QLabel *>())
                    EXPECT_TRUE(other == label || !textRect(label).intersects(textRect(other)))
                        << label->text().toStdString() << " / " << other->text().toStdString();
            }
        }
        if (!dir.isEmpty()) {
            // The folder has to exist already, because saving a pixmap does not create it.
            const QString base = QString::fromLocal8Bit(dir) + "/listing_" + c.name;
            QScrollBar *bar = l->m_rowBox->verticalScrollBar();
            // A listing can be taller than the panel, so it is photographed twice: scrolled to the
            // top and scrolled to the end.
            bar->setValue(0);
            QApplication::processEvents();
            m_panel->grab().save(base + "_top.png");
            bar->setValue(bar->maximum());
            // The new scroll position must take effect before the panel is grabbed.
            QApplication::processEvents();
            m_panel->grab().save(base + "_bottom.png");
        }
    }
}

TEST_F(ChartListingsTest, TimeChartRowsWriteToTheChart)
{
    PropertyEditor::showFor(m_chart);
    auto *period = rowAt<RealRow>(KindTimeChart, 9);
    auto *timeAxis = rowAt<RealRangeRow>(KindTimeChart, 11);
    auto *valueAxis = rowAt<RealRangeRow>(KindTimeChart, 12);
    auto *divisions = rowAt<IntRangeRow>(KindTimeChart, 14);
    auto *warnings = rowAt<OptionalRealPairRow>(KindTimeChart, 16);
    auto *alarms = rowAt<OptionalRealPairRow>(KindTimeChart, 17);
    auto *plotBack = rowAt<ColorRow>(KindTimeChart, 20);
    auto *curve = rowAt<ColorRow>(KindTimeChart, 21);
    auto *formula = rowAt<FormulaWithCheckRow>(KindTimeChart, 3);
    // Ends the test if one of the positions no longer holds the expected row class, before the
    // pointers are used.
    ASSERT_TRUE(period && timeAxis && valueAxis && divisions && warnings && alarms && plotBack &&
                curve && formula);

    EXPECT_EQ(period->m_edit->text(), "0,2");
    enter(period->m_edit, "0,5");
    EXPECT_DOUBLE_EQ(m_chart->getSamplePeriod(), 0.5);
    // Below the smallest period: 0.005 is raised to 0.01 instead of being refused.
    enter(period->m_edit, "0,005");
    EXPECT_DOUBLE_EQ(m_chart->getSamplePeriod(), 0.01);

    // A minimum beyond the window moves the whole window.
    enter(timeAxis->m_firstEdit, "30");
    EXPECT_DOUBLE_EQ(m_chart->getTimeMin(), 30.0);
    EXPECT_DOUBLE_EQ(m_chart->getTimeMax(), 50.0);
    EXPECT_EQ(timeAxis->m_secondEdit->text(), "50");
    // The same rule from the other side: a maximum below the old minimum pulls the minimum down
    // with it. The range is 10 long, so -2.5 gives -12.5.
    enter(valueAxis->m_secondEdit, "-2,5");
    EXPECT_DOUBLE_EQ(m_chart->getValueMax(), -2.5);
    EXPECT_DOUBLE_EQ(m_chart->getValueMin(), -12.5);

    enter(divisions->m_firstEdit, "8");
    enter(divisions->m_secondEdit, "4");
    EXPECT_EQ(m_chart->getTimeDivisions(), 8);
    EXPECT_EQ(m_chart->getValueDivisions(), 4);

    // Each row gets one edit, in a different half, so a mix-up of lower and upper or of warning
    // and alarm would show in the limits read below.
    enter(warnings->m_firstEdit, "-11,5");
    enter(alarms->m_secondEdit, "-3");
    EXPECT_EQ(m_chart->getLimit(LimitKind::WarningLow), -11.5);
    EXPECT_EQ(m_chart->getLimit(LimitKind::AlarmHigh), -3.0);
    EXPECT_EQ(m_chart->getLimit(LimitKind::WarningHigh), std::nullopt);

    EXPECT_EQ(curve->m_edit->text(), "$001C46F0");
    // Six digits are accepted as well as the eight the field shows by default.
    enter(curve->m_edit, "$00FF00");
    EXPECT_EQ(m_chart->getCurveColor(), 0x00FF00u);
    enter(plotBack->m_edit, "$202020");
    EXPECT_EQ(m_chart->getPlotBackColor(), 0x202020u);

    // setChecked emits toggled but not clicked, so this reaches the chart only because the row
    // follows the state of the box.
    formula->m_checkBox->setChecked(true);
    EXPECT_TRUE(m_chart->getShowSource());
    enter(formula->m_edit, "#3*2");
    EXPECT_EQ(m_chart->getSource(), "#3*2");
}

// Runs the same edits for each of the four curves, with values that differ by curve, so a row tied
// to the wrong curve is noticed.
TEST_F(ChartListingsTest, MultiTimeChartRowsReachTheirCurve)
{
    PropertyEditor::showFor(m_multi);
    static const char *DefaultSources[] = {"#5", "#5+2", "#5+4", "#5+6"};
    static const char *DefaultColors[] = {"$001C46F0", "$00926221", "$000F8815", "$004E34A7"};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // Curve numbers start at 1. Its input is at 2 + k, so 3 to 6, and its colour at 23 + k, so
        // 24 to 27.
        auto *input = rowAt<FormulaWithCheckRow>(KindMultiTimeChart, 2 + k);
        auto *color = rowAt<ColorRow>(KindMultiTimeChart, 23 + k);
        ASSERT_TRUE(input && color);
        // The defaults are checked before the edit, in each round, so an earlier round that wrote
        // to a later curve would fail here.
        EXPECT_EQ(input->m_edit->text(), DefaultSources[k - 1]);
        EXPECT_TRUE(input->m_checkBox->isChecked());
        EXPECT_EQ(color->m_edit->text(), DefaultColors[k - 1]);

        // Gives each curve its own formula: k = 1 becomes "#11" and k = 4 becomes "#14".
        const QString source = QStringLiteral("#%1").arg(10 + k);
        enter(input->m_edit, source);
        EXPECT_EQ(m_multi->getCurveSource(k), source.toStdString());
        input->m_checkBox->setChecked(false);
        EXPECT_FALSE(m_multi->getCurveActive(k));
        // The digit ends up in the lowest place, so k = 3 gives "$000003" and the colour value 3.
        enter(color->m_edit, QStringLiteral("$00000%1").arg(k));
        EXPECT_EQ(m_multi->getCurveColor(k), static_cast<BgrColor>(k));
    }
    // The other curves kept their own settings.
    EXPECT_EQ(m_multi->getSource(), "#11");
    EXPECT_EQ(m_multi->curveInput(3)->m_source, "#13");
    EXPECT_EQ(m_multi->getCurveColor(2), 2u);
}

TEST_F(ChartListingsTest, RecorderRowsWriteTheFileSettings)
{
    const QString folder = QDir::tempPath() + "/pultaro_listing_project/";
    // Set before the recorder is shown, because chosen file names are shortened against this
    // folder.
    setProjectFolder(folder);
    PropertyEditor::showFor(m_recorder);
    auto *file = rowAt<FileNameRow>(KindFileRecorder, 8);
    auto *ordinal = rowAt<CheckBoxRow>(KindFileRecorder, 10);
    auto *stamp = rowAt<CheckBoxRow>(KindFileRecorder, 11);
    auto *wallClock = rowAt<CheckBoxRow>(KindFileRecorder, 12);
    auto *csv = rowAt<CheckBoxRow>(KindFileRecorder, 14);
    auto *daily = rowAt<CheckBoxRow>(KindFileRecorder, 15);
    ASSERT_TRUE(file && ordinal && stamp && wallClock && csv && daily);
    EXPECT_EQ(file->m_edit->text(), "record.dat");
    // Numbering is the one option that starts switched on; the other four are off.
    EXPECT_TRUE(ordinal->m_checkBox->isChecked());
    EXPECT_FALSE(stamp->m_checkBox->isChecked());
    EXPECT_FALSE(csv->m_checkBox->isChecked());
    EXPECT_FALSE(wallClock->m_checkBox->isChecked());
    EXPECT_FALSE(daily->m_checkBox->isChecked());

    // A file chosen inside the project folder is kept by its bare name, one elsewhere whole.
    QString chosen = folder + "messung.csv";
    // The function refers to the variable and does not copy it, so a later assignment to chosen
    // changes what the next chooseFile call receives.
    RowDialogs::chooseSaveFile = [&chosen](QWidget *, const QString &, const QString &) {
        return std::optional<QString>(chosen);
    };
    file->chooseFile();
    EXPECT_EQ(m_recorder->getFileName(), "messung.csv");
    EXPECT_EQ(file->m_edit->text(), "messung.csv");
    // This path is outside the project folder, so the full path must be stored and not just
    // "log.txt".
    chosen = QDir::tempPath() + "/elsewhere/log.txt";
    file->chooseFile();
    EXPECT_EQ(m_recorder->getFileName(), chosen.toStdString());

    // A name typed by hand goes through the field and not through the dialog, and is stored as
    // typed.
    enter(file->m_edit, "typed.dat");
    EXPECT_EQ(m_recorder->getFileName(), "typed.dat");

    // Each box is turned to the opposite of its starting state, so a row that writes nothing
    // leaves its getter at the old value and fails below.
    ordinal->m_checkBox->setChecked(false);
    stamp->m_checkBox->setChecked(true);
    csv->m_checkBox->setChecked(true);
    wallClock->m_checkBox->setChecked(true);
    daily->m_checkBox->setChecked(true);
    EXPECT_FALSE(m_recorder->getOrdinal());
    EXPECT_TRUE(m_recorder->getTimeStamp());
    EXPECT_TRUE(m_recorder->getCsvFile());
    EXPECT_TRUE(m_recorder->getDateAndTime());
    EXPECT_TRUE(m_recorder->getDailyFiles());
}

} // namespace
