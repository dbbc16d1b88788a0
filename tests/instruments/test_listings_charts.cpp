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

#include "editing/uPropertyEditor.h"
#include "editing/uPropertyForm.h"
#include "instruments/uListings.h"
#include "instruments/uProjectFolder.h"
#include "instruments/uQXFileRec.h"
#include "instruments/uQXMultiTimeChart.h"
#include "instruments/uQXTimeChart.h"
#include "kinds_test_util.h"

namespace {

// A row as the user reads it: its class and its captions (labels, then check boxes, in the
// order the row made them).
struct TRowText
{
    const char *Class;
    std::vector<QString> Texts;
};

// Walks the direct children in the order they were created, so check boxes and labels can
// alternate: an input row gives its caption, its check box and then the "=" label. Line edits,
// buttons and other widgets add nothing, which makes the result of a row without labels or check
// boxes an empty vector.
std::vector<QString> Captions(QWidget *row)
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

// Both stand for a row with no label or check box among its direct children. They must stay above
// the row tables, because the tables copy them and globals in one source file are initialised from
// top to bottom.
const std::vector<QString> Line{};
const std::vector<QString> Help{};

// An input row has a third text, the "=" label made after the check box; Eingang("Eingang",
// "Zeigen") gives {"Eingang", "Zeigen", "="}.
std::vector<QString> Eingang(const QString &caption, const QString &check)
{
    return {caption, check, "="};
}

// The position in this table is also the index the edit tests pass to RowAt(), counted from zero
// with title and separators included: the sample period is row 9, the axes are 11 and 12, the
// curve colour is 18. Adding or moving a row means changing those numbers too.
const std::vector<TRowText> TimeChartRows = {
    {"TEEETitel", {"Zeitdiagramm"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", Eingang("Eingang", "Zeigen")},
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
    {"TEEEFarbe", {"Hintergrundfarbe"}},
    {"TEEEFarbe", {"Kurvenhintergrund"}},
    {"TEEEFarbe", {"Farbe Messkurve"}},
    {"TEEEFarbe", {"Rahmenfarbe"}},
    {"TEEEIntFeld", {"Rahmenbreite"}},
    {"TEEELinie", Line},
    {"TEEEBeschreibung", Help},
    {"TEEELinie", Line},
};

// Curve k has its input in row 2 + k and its colour in row 20 + k, that is rows 3 to 6 and 21 to
// 24. The curve test relies on both runs being unbroken and in curve order.
const std::vector<TRowText> MultiTimeChartRows = {
    {"TEEETitel", {"Mehrfach-Zeitdiagramm"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", Eingang("Eingang Kanal 1", "Aktiv")},
    {"TEEEEingangUAuswahl", Eingang("Eingang Kanal 2", "Aktiv")},
    {"TEEEEingangUAuswahl", Eingang("Eingang Kanal 3", "Aktiv")},
    {"TEEEEingangUAuswahl", Eingang("Eingang Kanal 4", "Aktiv")},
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

// The recorder test reaches its rows by index here as well: the file name is row 8, the numbering
// 10, the time stamp 11 and the format 13.
const std::vector<TRowText> FileRecRows = {
    {"TEEETitel", {"Dateirekorder"}},
    {"TEEELinie", Line},
    {"TEEEZeichenUAuswahl", {"Name", "Zeigen"}},
    {"TEEEEingangUAuswahl", Eingang("Eingang", "Zeigen")},
    {"TEEELinie", Line},
    {"TEEEIntPaar", {"Position", "X =", "Y ="}},
    {"TEEEIntPaar", {"Abmaße", "Breite", "Höhe"}},
    {"TEEELinie", Line},
    {"TEEEDateiauswahl", {"Dateiname"}},
    {"TEEELinie", Line},
    {"TEEEAuswahlFeld", {"Nummerierung", "Aufzeichnen"}},
    {"TEEEAuswahlFeld", {"Zeitstempel", "Aufzeichnen"}},
    {"TEEELinie", Line},
    {"TEEEAuswahlFeld", {"Dateiformat", "csv-kompatibel"}},
    {"TEEELinie", Line},
    {"TEEEBeschreibung", Help},
    {"TEEELinie", Line},
};

// One listing with all that is expected of it. Rows points at one of the tables above and does not
// copy it, and HelpText is UTF-8, converted with fromUtf8() before it is compared. Name serves the
// failure trace and the picture's file name.
struct TListingCase
{
    const char *Name;
    int32_t Kind;
    const std::vector<TRowText> *Rows;
    int HelpHeight;
    const char *HelpText;
};

// The render test pairs these entries with its own array of instruments by position, so the order
// of time chart, four-curve chart and recorder must be the same in both.
const TListingCase ListingCases[] = {
    {"timechart", ekTimeChart, &TimeChartRows, 180,
     "Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
     "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
     "\"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist keine Aktualisierung über "
     "den Eingang in gleichem Maße erforderlich.\n"
     "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""},
    {"multitimechart", ekMultiTimeChart, &MultiTimeChartRows, 160,
     "Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich aus der "
     "jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
     "\"Abtastperiode\" (in Sekunden).\n"
     "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""},
    {"filerec", ekFileRec, &FileRecRows, 220,
     "Schreibt eingehende numerische Werte in Datei. Optional können die Werte durchnummeriert "
     "werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. Nach dem Öffnen des "
     "Projekts und nach \"Werte zurücksetzen\" wird die Datei überschrieben. Ansonsten werden "
     "bei mehrmaligem Verbinden die Werte jeweils angehängt.\n"
     "Die Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim Öffnen der Datei mit "
     "Tabellenkalkulationen."},
};

// The main window's property panel with the three listings built as at start-up, and one
// instrument of each kind on the run canvas. Charts sample only when a test drives them.
class ChartListingsTest : public KindTest
{
protected:
    QWidget window;
    QFrame *panel = nullptr;
    // The instruments get the address of this clock, so its time moves only if a test advances it.
    TManualTickClock clock{1000};
    TQXTimeChart *chart = nullptr;
    TQXMultiTimeChart *multi = nullptr;
    TQXFileRec *recorder = nullptr;
    // The project folder is global state; its value from before the test is kept here for
    // TearDown().
    QString savedFolder;

    void SetUp() override
    {
        KindTest::SetUp();
        // Set before the listings are built and filled, since the tests expect and type numbers
        // with a decimal comma, such as "0,2".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        savedFolder = ProjectFolder();
        window.resize(400, 463);
        panel = new QFrame(&window);
        panel->setObjectName(QStringLiteral("PanelProperties"));
        panel->setGeometry(0, 0, 400, 463);
        new TPropertyForm(panel);
        BuildTimeChartListing();
        BuildMultiTimeChartListing();
        BuildFileRecListing();
        chart = new TQXTimeChart(&canvas, TSamplerSetup{&clock, true});
        multi = new TQXMultiTimeChart(&canvas, TSamplerSetup{&clock, true});
        recorder = new TQXFileRec(&canvas, &clock);
        // Messages are swallowed, as no user is there to answer them during a test run.
        TPropertyEditor::ShowMessage = [](const QString &) {};
        // By default the file dialog answers as if cancelled. Setting it anew for each test also
        // replaces the lambda of the recorder test, which refers to a local variable of that test.
        TEEDialogs::ChooseSaveFile = [](QWidget *, const QString &, const QString &) {
            return std::nullopt;
        };
        window.show();
    }

    // Undoes the global changes of SetUp(): the listings, the project folder and the default
    // locale, which goes to the C locale and not to a saved one. The base class comes last because
    // its SetUp() ran first.
    void TearDown() override
    {
        TPropertyEditor::DestroyListings();
        SetProjectFolder(savedFolder);
        QLocale::setDefault(QLocale::c());
        KindTest::TearDown();
    }

    // Gives null for a kind without a listing, an index past the end or a row of another class
    // than asked for. The tests assert on the pointers before using them, so a shifted row ends in
    // a failed assertion and not in a crash.
    template <class Row> Row *RowAt(int32_t kind, std::size_t index)
    {
        TEEListing *l = TPropertyEditor::ListingFor(kind);
        if (l == nullptr || index >= l->Entries.size())
            return nullptr;
        return dynamic_cast<Row *>(l->Entries[index]);
    }

    // Typing a text and pressing Enter, as the user finishes an edit.
    static void Enter(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->setText(text);
        // setText() does not emit editingFinished, so the signal is sent by hand. Sent this way it
        // also arrives when a validator on the field would have held back the Enter key.
        emit edit->editingFinished();
    }
};

TEST_F(ChartListingsTest, ListingsShowTheirRowsInOrder)
{
    for (const TListingCase &c : ListingCases) {
        SCOPED_TRACE(c.Name);
        TEEListing *l = TPropertyEditor::ListingFor(c.Kind);
        ASSERT_NE(l, nullptr);
        // Stops here on a different row count, because the loop below indexes both lists up to the
        // expected size.
        ASSERT_EQ(l->Entries.size(), c.Rows->size());
        for (std::size_t i = 0; i < c.Rows->size(); ++i) {
            const TRowText &want = (*c.Rows)[i];
            // The trace counts rows from one, while the indexes given to RowAt() count from zero:
            // "row 10" is index 9.
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_EQ(l->Entries[i]->objectName(), QLatin1String(want.Class));
            EXPECT_EQ(Captions(l->Entries[i]), want.Texts);
        }
        // In each table the help text is the last row but one, ahead of the closing separator. The
        // size check above has already made sure that there are at least two rows.
        auto *help = dynamic_cast<TEEEBeschreibung *>(l->Entries[l->Entries.size() - 2]);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Memo->toPlainText(), QString::fromUtf8(c.HelpText));
        EXPECT_EQ(help->Memo->height(), c.HelpHeight);
    }
}

// Every listing is drawn in full: no caption cut off or running into the field beside it.
TEST_F(ChartListingsTest, ListingsRenderWithCaptionsInFull)
{
    // Same order as ListingCases, since one index picks both the instrument and its case.
    TQXElement *instruments[] = {chart, multi, recorder};
    const QByteArray dir = qgetenv("PULTARO_RENDER_DIR");
    for (std::size_t n = 0; n < std::size(ListingCases); ++n) {
        const TListingCase &c = ListingCases[n];
        SCOPED_TRACE(c.Name);
        TPropertyEditor::ShowFor(instruments[n]);
        // Lets pending layout and show events run, so that the sizes measured below are the final
        // ones.
        QApplication::processEvents();
        TEEListing *l = TPropertyEditor::ListingFor(c.Kind);
        ASSERT_NE(l, nullptr);
        for (TEEEintrag *row : l->Entries) {
            // The texts themselves, not the labels' fixed places, must stay clear of each
            // other and of the fields.
            const auto textRect = [](QLabel *label) {
                // Takes the width the text needs and not the width of the label: a label 150 wide
                // whose text needs 90 counts as 90. Free space at the end of a label may therefore
                // reach under a field without failing the test.
                return QRect(label->pos(), QSize(label->sizeHint().width(), label->height()));
            };
            for (QLabel *label : row->findChildren<QLabel *>()) {
                // A label narrower than its size hint would cut its caption off.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                // Positions are relative to the direct parent, so the comparison means something
                // only for labels and fields that share one.
                for (QLineEdit *edit : row->findChildren<QLineEdit *>())
                    EXPECT_FALSE(textRect(label).intersects(edit->geometry()))
                        << label->text().toStdString();
                // Each pair is looked at twice, once from either side, and a label is not compared
                // with itself, as it would overlap itself.
                for (QLabel *other : row->findChildren<QLabel *>())
                    EXPECT_TRUE(other == label || !textRect(label).intersects(textRect(other)))
                        << label->text().toStdString() << " / " << other->text().toStdString();
            }
        }
        if (!dir.isEmpty()) {
            // For the time chart this gives listing_timechart_top.png and
            // listing_timechart_bottom.png. The folder must exist already, since saving a picture
            // does not create it.
            const QString base = QString::fromLocal8Bit(dir) + "/listing_" + c.Name;
            QScrollBar *bar = l->RowBox->verticalScrollBar();
            bar->setValue(0);
            QApplication::processEvents();
            panel->grab().save(base + "_top.png");
            // One picture shows only the part of the listing that fits the panel, so a second is
            // taken at the far end of the scroll range. Events are processed between scrolling and
            // grabbing to have the new position drawn.
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            panel->grab().save(base + "_bottom.png");
        }
    }
}

TEST_F(ChartListingsTest, TimeChartRowsWriteToTheChart)
{
    // The rows work on the instrument shown last, so this must come before their texts are read or
    // edited.
    TPropertyEditor::ShowFor(chart);
    auto *period = RowAt<TEEERealFeld>(ekTimeChart, 9);
    auto *timeAxis = RowAt<TEEERealPaar>(ekTimeChart, 11);
    auto *valueAxis = RowAt<TEEERealPaar>(ekTimeChart, 12);
    auto *divisions = RowAt<TEEEIntPaar>(ekTimeChart, 14);
    auto *plotBack = RowAt<TEEEFarbe>(ekTimeChart, 17);
    auto *curve = RowAt<TEEEFarbe>(ekTimeChart, 18);
    auto *eingang = RowAt<TEEEEingangUAuswahl>(ekTimeChart, 3);
    ASSERT_TRUE(period && timeAxis && valueAxis && divisions && plotBack && curve && eingang);

    EXPECT_EQ(period->Edit->text(), "0,2");
    Enter(period->Edit, "0,5");
    EXPECT_DOUBLE_EQ(chart->GetSamplePeriod(), 0.5);
    // 0.005 s is below the shortest period the chart accepts, and is raised to 0.01 s rather than
    // refused.
    Enter(period->Edit, "0,005");
    EXPECT_DOUBLE_EQ(chart->GetSamplePeriod(), 0.01);

    // A minimum beyond the window moves the whole window.
    Enter(timeAxis->FirstEdit, "30");
    // The window keeps its width of 20: 30 + 20 = 50. The field for the maximum has to follow,
    // though only the minimum was typed.
    EXPECT_DOUBLE_EQ(chart->GetTimeMin(), 30.0);
    EXPECT_DOUBLE_EQ(chart->GetTimeMax(), 50.0);
    EXPECT_EQ(timeAxis->SecondEdit->text(), "50");
    // The same from the other end: a maximum below the minimum takes the window down with its
    // height of 10 unchanged, and -2.5 - 10 = -12.5.
    Enter(valueAxis->SecondEdit, "-2,5");
    EXPECT_DOUBLE_EQ(chart->GetValueMax(), -2.5);
    EXPECT_DOUBLE_EQ(chart->GetValueMin(), -12.5);

    Enter(divisions->FirstEdit, "8");
    Enter(divisions->SecondEdit, "4");
    EXPECT_EQ(chart->GetTimeDivisions(), 8);
    EXPECT_EQ(chart->GetValueDivisions(), 4);

    // Colours are shown with eight hex digits, but an entry with six is taken as well.
    EXPECT_EQ(curve->Edit->text(), "$001C46F0");
    Enter(curve->Edit, "$00FF00");
    EXPECT_EQ(chart->GetCurveColor(), 0x00FF00u);
    Enter(plotBack->Edit, "$202020");
    EXPECT_EQ(chart->GetPlotBackColor(), 0x202020u);

    // A check box writes to the chart as soon as it changes, whereas a text needs the end of the
    // edit.
    eingang->CheckBox->setChecked(true);
    EXPECT_TRUE(chart->GetShowSource());
    Enter(eingang->Edit, "#3*2");
    EXPECT_EQ(chart->GetSource(), "#3*2");
}

TEST_F(ChartListingsTest, MultiTimeChartRowsReachTheirCurve)
{
    TPropertyEditor::ShowFor(multi);
    static const char *DefaultSources[] = {"#5", "#5+2", "#5+4", "#5+6"};
    static const char *DefaultColors[] = {"$001C46F0", "$00926221", "$000F8815", "$004E34A7"};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // Curve 1 is in row 3 and curve 4 in row 6; the colours are in rows 21 to 24.
        auto *input = RowAt<TEEEEingangUAuswahl>(ekMultiTimeChart, 2 + k);
        auto *color = RowAt<TEEEFarbe>(ekMultiTimeChart, 20 + k);
        ASSERT_TRUE(input && color);
        EXPECT_EQ(input->Edit->text(), DefaultSources[k - 1]);
        EXPECT_TRUE(input->CheckBox->isChecked());
        EXPECT_EQ(color->Edit->text(), DefaultColors[k - 1]);

        // Every curve gets a source and a colour of its own, "#11" and 1 up to "#14" and 4, so a
        // row wired to the wrong curve shows up as a wrong value.
        const QString source = QStringLiteral("#%1").arg(10 + k);
        Enter(input->Edit, source);
        EXPECT_EQ(multi->GetCurveSource(k), source.toStdString());
        input->CheckBox->setChecked(false);
        EXPECT_FALSE(multi->GetCurveActive(k));
        Enter(color->Edit, QStringLiteral("$00000%1").arg(k));
        EXPECT_EQ(multi->GetCurveColor(k), static_cast<TColor>(k));
    }
    // The other curves kept their own settings.
    EXPECT_EQ(multi->GetSource(), "#11");
    EXPECT_EQ(multi->CurveInput(3)->Source, "#13");
    EXPECT_EQ(multi->GetCurveColor(2), 2u);
}

TEST_F(ChartListingsTest, RecorderRowsWriteTheFileSettings)
{
    // Just a path with a closing slash; the test does not create the folder.
    const QString folder = QDir::tempPath() + "/pultaro_listing_project/";
    SetProjectFolder(folder);
    TPropertyEditor::ShowFor(recorder);
    auto *file = RowAt<TEEEDateiauswahl>(ekFileRec, 8);
    auto *ordinal = RowAt<TEEEAuswahlFeld>(ekFileRec, 10);
    auto *stamp = RowAt<TEEEAuswahlFeld>(ekFileRec, 11);
    auto *csv = RowAt<TEEEAuswahlFeld>(ekFileRec, 13);
    ASSERT_TRUE(file && ordinal && stamp && csv);
    EXPECT_EQ(file->Edit->text(), "record.dat");
    EXPECT_TRUE(ordinal->CheckBox->isChecked());
    EXPECT_FALSE(stamp->CheckBox->isChecked());
    EXPECT_FALSE(csv->CheckBox->isChecked());

    // A file chosen inside the project folder is kept by its bare name, one elsewhere whole.
    QString chosen = folder + "messung.csv";
    // Captures the variable by reference, so assigning to chosen later changes the answer of the
    // next call without a new lambda.
    TEEDialogs::ChooseSaveFile = [&chosen](QWidget *, const QString &, const QString &) {
        return std::optional<QString>(chosen);
    };
    file->ChooseFile();
    EXPECT_EQ(recorder->GetFileName(), "messung.csv");
    EXPECT_EQ(file->Edit->text(), "messung.csv");
    chosen = QDir::tempPath() + "/elsewhere/log.txt";
    file->ChooseFile();
    EXPECT_EQ(recorder->GetFileName(), chosen.toStdString());

    Enter(file->Edit, "typed.dat");
    EXPECT_EQ(recorder->GetFileName(), "typed.dat");

    // The boxes were checked above to be on, off and off. Each call here turns one to the other
    // state, which matters because a box sends no toggled signal when its state stays the same.
    ordinal->CheckBox->setChecked(false);
    stamp->CheckBox->setChecked(true);
    csv->CheckBox->setChecked(true);
    EXPECT_FALSE(recorder->GetOrdinal());
    EXPECT_TRUE(recorder->GetTimeStamp());
    EXPECT_TRUE(recorder->GetCsvFile());
}

} // namespace
