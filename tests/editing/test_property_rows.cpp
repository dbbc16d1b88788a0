#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "instruments/uColors.h"
#include "project/uFileLoader.h"
#include "test_property_support.h"

namespace {

using Writes = std::vector<std::string>;

class PropertyRowsTest : public PropertyPanelTest
{
protected:
    void SetUp() override
    {
        PropertyPanelTest::SetUp();
        Show(instrument);
    }
};

TEST_F(PropertyRowsTest, IntegerFieldWritesOnlyDigitTextsAndShowsWhatWasStored)
{
    struct Case
    {
        const char *typed;
        bool written;
        int32_t count;
        const char *shown;
    };
    const Case cases[] = {
        {"-5", false, 3, "-5"}, {"1.5", false, 3, "1.5"},
        {"", false, 3, ""},     {"0012", true, 12, "12"},
        {"7", true, 7, "7"},    {"99999999999", false, 3, "99999999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        instrument->Count = 3;
        instrument->writes.clear();
        Enter(rows.Count->Edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(instrument->Count, c.count);
        EXPECT_EQ(instrument->writes, c.written ? Writes{"Count"} : Writes{});
        EXPECT_EQ(rows.Count->Edit->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(PropertyRowsTest, RealFieldReadsPointAndCommaAndShowsTheRegionalForm)
{
    struct Case
    {
        QLocale locale;
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "2,5", "2,5"},
        {QLocale(QLocale::German, QLocale::Germany), "2.5", "2,5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2,5", "2.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2.5", "2.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        instrument->Scale = 1.0;
        Enter(rows.Scale->Edit, QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(instrument->Scale, 2.5);
        EXPECT_EQ(rows.Scale->Edit->text(), QString::fromUtf8(c.shown));
    }
    instrument->writes.clear();
    Enter(rows.Scale->Edit, "2,5x");
    EXPECT_TRUE(instrument->writes.empty());
    EXPECT_EQ(rows.Scale->Edit->text(), "2,5x");
}

TEST_F(PropertyRowsTest, IntegerPairWritesOnlyTheEditedFieldAndKeepsTheTypedText)
{
    rows.Position->SecondEdit->setText("abc"); // must not be read
    Enter(rows.Position->FirstEdit, "0030");
    EXPECT_EQ(instrument->writes, Writes{"Left"});
    EXPECT_EQ(instrument->GetLeft(), 30);
    EXPECT_EQ(instrument->GetTop(), 20);
    EXPECT_EQ(rows.Position->FirstEdit->text(), "0030");
    EXPECT_EQ(rows.Position->SecondEdit->text(), "abc");

    instrument->writes.clear();
    Enter(rows.Position->SecondEdit, "-4");
    EXPECT_TRUE(instrument->writes.empty());
    EXPECT_EQ(rows.Position->SecondEdit->text(), "-4");
}

TEST_F(PropertyRowsTest, RealPairReloadsBothFieldsAfterEveryEdit)
{
    rows.Range->SecondEdit->setText("junk");
    Enter(rows.Range->FirstEdit, "2,5");
    EXPECT_EQ(instrument->writes, Writes{"Min"});
    EXPECT_DOUBLE_EQ(instrument->Min, 2.5);
    EXPECT_EQ(rows.Range->FirstEdit->text(), "2.5");
    EXPECT_EQ(rows.Range->SecondEdit->text(), "100");

    instrument->writes.clear();
    Enter(rows.Range->SecondEdit, "x");
    EXPECT_TRUE(instrument->writes.empty());
    EXPECT_EQ(rows.Range->SecondEdit->text(), "100");
}

TEST_F(PropertyRowsTest, DoubleFieldWritesBothConvertingFieldsFirstThenSecondWithoutReload)
{
    rows.FromTo->FirstEdit->setText("0005");
    Enter(rows.FromTo->SecondEdit, "bad");
    EXPECT_EQ(instrument->writes, Writes{"From"});
    EXPECT_EQ(instrument->From, 5);
    EXPECT_EQ(instrument->To, 2);
    EXPECT_EQ(rows.FromTo->FirstEdit->text(), "0005");
    EXPECT_EQ(rows.FromTo->SecondEdit->text(), "bad");

    instrument->writes.clear();
    Enter(rows.MinMax->FirstEdit, "-1,5");
    EXPECT_EQ(instrument->writes, (Writes{"Min", "Max"}));
    EXPECT_DOUBLE_EQ(instrument->Min, -1.5);
    EXPECT_EQ(rows.MinMax->FirstEdit->text(), "-1,5");
}

TEST_F(PropertyRowsTest, TextRowsWriteWhateverIsTypedAndCheckBoxesApplyAtOnce)
{
    Enter(rows.Name->Edit, "Temperatur äöü");
    EXPECT_EQ(instrument->Denom, "Temperatur äöü");
    Enter(rows.Unit->Edit, "");
    EXPECT_EQ(instrument->Unit, "");
    Enter(rows.Signal->Edit, "#5+1");
    EXPECT_EQ(instrument->Source, "#5+1");
    EXPECT_EQ(instrument->writes, (Writes{"Denom", "Unit", "Source"}));

    instrument->writes.clear();
    rows.Name->CheckBox->click();
    EXPECT_TRUE(instrument->ShowName);
    rows.ShowUnit->CheckBox->click();
    EXPECT_FALSE(instrument->ShowUnit);
    EXPECT_EQ(instrument->writes, (Writes{"ShowName", "ShowUnit"}));
}

TEST_F(PropertyRowsTest, ColourFieldReadsHexOrDecimalIntoItsNumberedColour)
{
    Enter(rows.Color->Edit, "$0000FF");
    EXPECT_EQ(instrument->Colors[1], 0x0000FFu);
    EXPECT_EQ(instrument->Colors[2], 0xFF0000u);
    EXPECT_EQ(rows.Color->Swatch->BrushColor(), 0x0000FFu);
    EXPECT_EQ(rows.Color->Swatch->grab().toImage().pixelColor(40, 13), QColor(255, 0, 0));

    instrument->writes.clear();
    Enter(rows.Color->Edit, "red");
    EXPECT_TRUE(instrument->writes.empty());
    EXPECT_EQ(rows.Color->Swatch->BrushColor(), 0x0000FFu);
    EXPECT_EQ(rows.Color->Edit->text(), "red");

    Enter(rows.Color2->Edit, "65280");
    EXPECT_EQ(instrument->Colors[2], 0x00FF00u);
    EXPECT_EQ(instrument->Colors[1], 0x0000FFu);
}

TEST_F(PropertyRowsTest, ColourDialogStartsFromTheShownColourAndWritesOnlyOnOk)
{
    QColor offered;
    TEEDialogs::ChooseColor = [&](QWidget *, const QColor &initial) -> std::optional<QColor> {
        offered = initial;
        return std::nullopt;
    };
    rows.Color2->ArrowButton->click();
    EXPECT_EQ(offered, QColor(0, 0, 255)); // $FF0000 is blue
    EXPECT_TRUE(instrument->writes.empty());

    TEEDialogs::ChooseColor = [](QWidget *, const QColor &) -> std::optional<QColor> {
        return QColor(0x12, 0x34, 0x56);
    };
    rows.Color2->ArrowButton->click();
    EXPECT_EQ(instrument->Colors[2], 0x563412u);
    EXPECT_EQ(rows.Color2->Edit->text(), "$00563412");
    EXPECT_EQ(rows.Color2->Swatch->BrushColor(), 0x563412u);
}

TEST_F(PropertyRowsTest, FontRowWithEmptiedSizeSetsTheNameAndShowsTheOldSize)
{
    EXPECT_EQ(rows.Font->NameEdit->text(), "DejaVu Sans");
    EXPECT_EQ(rows.Font->SizeEdit->text(), "12");
    EXPECT_EQ(rows.Font->Swatch->BrushColor(), 0x000080u);

    rows.Font->NameEdit->setText("DejaVu Serif");
    Enter(rows.Font->SizeEdit, "");
    ASSERT_FALSE(instrument->writes.empty());
    EXPECT_EQ(instrument->Font.Name, "DejaVu Serif");
    EXPECT_EQ(instrument->Font.Size, 12);
    EXPECT_EQ(instrument->Font.Color, 0x000080u);
    EXPECT_EQ(rows.Font->SizeEdit->text(), "12");

    Enter(rows.Font->SizeEdit, "0020");
    EXPECT_EQ(instrument->Font.Size, 20);
}

TEST_F(PropertyRowsTest, FontRowShowsTheDefaultColourAsBlack)
{
    instrument->Font.Color = FontDefaultColor;
    rows.Font->LoadFrom(*instrument);
    EXPECT_EQ(rows.Font->Swatch->BrushColor(), 0x000000u);
    EXPECT_EQ(rows.Font->WorkingFont.Color, FontDefaultColor);
}

TEST_F(PropertyRowsTest, FontDialogAndColourDialogWriteTheWorkingFont)
{
    QFont offered;
    TEEDialogs::ChooseFont = [&](QWidget *, const QFont &initial) -> std::optional<QFont> {
        offered = initial;
        QFont chosen(QStringLiteral("DejaVu Serif"), 20);
        chosen.setBold(true);
        return chosen;
    };
    rows.Font->ArrowButton->click();
    EXPECT_EQ(offered.family(), "DejaVu Sans");
    EXPECT_EQ(offered.pointSize(), 12);
    EXPECT_EQ(instrument->Font.Name, "DejaVu Serif");
    EXPECT_EQ(instrument->Font.Size, 20);
    EXPECT_TRUE(instrument->Font.Bold);
    EXPECT_EQ(instrument->Font.Color, 0x000080u);
    EXPECT_EQ(rows.Font->SizeEdit->text(), "20");

    TEEDialogs::ChooseFont = [](QWidget *, const QFont &) -> std::optional<QFont> {
        QFont nameless;
        nameless.setFamily(QString());
        nameless.setPointSize(9);
        return nameless;
    };
    rows.Font->ArrowButton->click();
    EXPECT_EQ(instrument->Font.Name, "default");
    EXPECT_EQ(rows.Font->NameEdit->text(), "default");

    TEEDialogs::ChooseColor = [](QWidget *, const QColor &) -> std::optional<QColor> {
        return QColor(255, 0, 0);
    };
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows.Font->Swatch, &click);
    EXPECT_EQ(instrument->Font.Color, 0x0000FFu);
    EXPECT_EQ(instrument->Font.Size, 9);
    EXPECT_EQ(rows.Font->Swatch->BrushColor(), 0x0000FFu);
}

TEST_F(PropertyRowsTest, FileChooserStoresFilesInTheProjectFolderByTheirBareName)
{
    const std::string savedFolder = FileLoad().ProjectFolder;
    struct Case
    {
        std::string projectFolder;
        QString chosen;
        QString stored;
        QString offeredFolder;
    };
    const Case cases[] = {
        {"/data/proj/", "/data/proj/log.dat", "log.dat", "/data/proj/"},
        {"/data/proj/", "/data/other/log.dat", "/data/other/log.dat", "/data/proj/"},
        {"/data/proj/", "/data/proj/sub/log.dat", "/data/proj/sub/log.dat", "/data/proj/"},
        {"", "/data/proj/log.dat", "/data/proj/log.dat", QDir::currentPath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        FileLoad().ProjectFolder = c.projectFolder;
        QString title;
        QString folder;
        TEEDialogs::ChooseSaveFile = [&](QWidget *, const QString &t,
                                         const QString &f) -> std::optional<QString> {
            title = t;
            folder = f;
            return c.chosen;
        };
        rows.File->ArrowButton->click();
        EXPECT_EQ(title, "Dateiname");
        EXPECT_EQ(folder, c.offeredFolder);
        EXPECT_EQ(QString::fromStdString(instrument->FileName), c.stored);
        EXPECT_EQ(rows.File->Edit->text(), c.stored);
    }
    instrument->writes.clear();
    TEEDialogs::ChooseSaveFile = [](QWidget *, const QString &, const QString &) {
        return std::optional<QString>();
    };
    rows.File->ArrowButton->click();
    EXPECT_TRUE(instrument->writes.empty());
    FileLoad().ProjectFolder = savedFolder;
}

TEST_F(PropertyRowsTest, RowsStackFromTheTopAndAHelpTextTakesItsOwnHeight)
{
    EXPECT_EQ(rows.Titel->geometry(), QRect(0, 0, 380, 40));
    EXPECT_EQ(rows.Linie->geometry(), QRect(0, 40, 380, 1));
    EXPECT_EQ(rows.Name->y(), 41);
    EXPECT_EQ(rows.Help->height(), 220);
    EXPECT_EQ(rows.File->y(), rows.Help->y() + 220);
    EXPECT_EQ(rows.Ausgang->y(), rows.File->y() + 40);
    EXPECT_EQ(listing->RunningHeight, rows.Signal->y() + 40);
    EXPECT_EQ(listing->Rows()->height(), listing->RunningHeight);

    EXPECT_FALSE(rows.Help->isEnabled());
    EXPECT_TRUE(rows.Help->Memo->isReadOnly());
    EXPECT_EQ(rows.Help->Memo->document()->blockCount(), 2);
    EXPECT_EQ(rows.Help->Memo->document()->firstBlock().text(), "Erste Zeile");
}

TEST_F(PropertyRowsTest, OwnRowColourOnlyWhereTheClassSetsOne)
{
    const auto shown = [](QWidget *w) {
        return w->grab().toImage().pixelColor(w->width() - 3, w->height() - 3);
    };
    EXPECT_EQ(shown(rows.Eingang), ToQColor(0xFEEDDC));
    EXPECT_EQ(shown(rows.Ausgang), ToQColor(0xFEEDDC));
    EXPECT_EQ(shown(rows.Count), ToQColor(TEEListing::BoxColor));
}

TEST(FontDescConversion, RoundTripKeepsNameSizeAndStyle)
{
    const TFontDesc d{"DejaVu Sans Mono", 14, 0x123456, true, true, true, true};
    const QFont q = ToQFont(d);
    EXPECT_EQ(q.family(), "DejaVu Sans Mono");
    EXPECT_EQ(q.pointSize(), 14);
    EXPECT_EQ(FromQFont(q, d.Color), d);

    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(20);
    EXPECT_GT(FromQFont(pixels).Size, 0);
}

TEST(ExtractFolderTest, FolderPartOfNamesWithAnExtension)
{
    struct Case
    {
        const char *name;
        const char *folder;
    };
    const Case cases[] = {
        {"/home/a/proj.pulx", "/home/a/"},
        {"C:\\Daten\\proj.pulx", "C:\\Daten\\"},
        {"C:\\Daten/x\\proj.pulx", "C:\\Daten/x\\"},
        {"proj.pulx", ""},
        {"/home/a/proj", ""},
        {"/home/a/proj.", ""},
        {"/home/a.b/proj", ""},
        {"/home/a.b/proj.pulx", "/home/a.b/"},
        {"/home/a/.pulx", "/home/a/"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractFolder(c.name), c.folder) << c.name;
}

} // namespace
