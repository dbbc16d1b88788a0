/*
 * Checks how the property rows turn typed text, clicks and dialog results into writes on the
 * instrument, and what their fields show afterwards. Most tests compare three things: the stored
 * value, the order of entries in m_writes and the text left in the field. Row kinds differ in
 * whether they reload after an edit, so the last of these is part of the contract. Dialogs are
 * replaced through the RowDialogs functions, while the default locale and the project folder are
 * shared state that tests set before acting. The closing tests call the font and folder
 * conversions directly, without a panel.
 */
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "instruments/colors.h"
#include "project/project_file.h"
#include "property_support.h"

namespace {

using Writes = std::vector<std::string>;

// Shows the instrument before the test body starts, so that the rows are filled and have a target
// for their writes.
class PropertyRowsTest : public PropertyPanelTest
{
protected:
    void SetUp() override
    {
        PropertyPanelTest::SetUp();
        show(m_instrument);
    }
};

// Accepted text is written and the field reloaded, which drops leading zeros. Refused text stays
// in the field as typed and leaves the instrument alone.
TEST_F(PropertyRowsTest, IntegerFieldWritesOnlyDigitTextsAndShowsWhatWasStored)
{
    struct Case
    {
        const char *typed;
        bool written;
        int32_t count;
        const char *shown;
    };
    // A minus sign, a point and empty text are refused because they are not plain digits.
    // 99999999999 is digits but exceeds the 32-bit maximum of 2147483647, so it is refused instead
    // of being wrapped or cut.
    const Case cases[] = {
        {"-5", false, 3, "-5"}, {"1.5", false, 3, "1.5"},
        {"", false, 3, ""},     {"0012", true, 12, "12"},
        {"7", true, 7, "7"},    {"99999999999", false, 3, "99999999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Set directly on the member, so a refused case must leave exactly this 3 behind whatever
        // the case before it stored.
        m_instrument->m_count = 3;
        m_instrument->m_writes.clear();
        enter(m_rows.count->m_edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(m_instrument->m_count, c.count);
        EXPECT_EQ(m_instrument->m_writes, c.written ? Writes{"Count"} : Writes{});
        EXPECT_EQ(m_rows.count->m_edit->text(), QString::fromUtf8(c.shown));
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
        // Has to precede enter(), because the reloaded text is formatted with the default locale:
        // 2.5 becomes "2,5" in German and "2.5" in US English.
        QLocale::setDefault(c.locale);
        // A value other than 2.5, so that a case cannot pass on the result of the one before.
        m_instrument->m_scale = 1.0;
        enter(m_rows.scale->m_edit, QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(m_instrument->m_scale, 2.5);
        EXPECT_EQ(m_rows.scale->m_edit->text(), QString::fromUtf8(c.shown));
    }
    m_instrument->m_writes.clear();
    // The whole text must convert; the valid beginning "2,5" is not taken on its own.
    enter(m_rows.scale->m_edit, "2,5x");
    EXPECT_TRUE(m_instrument->m_writes.empty());
    EXPECT_EQ(m_rows.scale->m_edit->text(), "2,5x");
}

// Enter handles just the field it was pressed in, and neither field is reloaded.
TEST_F(PropertyRowsTest, IntegerPairWritesOnlyTheEditedFieldAndKeepsTheTypedText)
{
    m_rows.position->m_secondEdit->setText("abc"); // must not be read
    enter(m_rows.position->m_firstEdit, "0030");
    EXPECT_EQ(m_instrument->m_writes, Writes{"Left"});
    EXPECT_EQ(m_instrument->getLeft(), 30);
    EXPECT_EQ(m_instrument->getTop(), 20);
    // The stored value is 30 but the zeros stay, unlike in the single integer row, which would now
    // show "30".
    EXPECT_EQ(m_rows.position->m_firstEdit->text(), "0030");
    EXPECT_EQ(m_rows.position->m_secondEdit->text(), "abc");

    m_instrument->m_writes.clear();
    enter(m_rows.position->m_secondEdit, "-4");
    EXPECT_TRUE(m_instrument->m_writes.empty());
    EXPECT_EQ(m_rows.position->m_secondEdit->text(), "-4");
}

// Here the reload follows refused input as well as accepted input, and it covers the neighbouring
// field too.
TEST_F(PropertyRowsTest, RealPairReloadsBothFieldsAfterEveryEdit)
{
    m_rows.range->m_secondEdit->setText("junk");
    enter(m_rows.range->m_firstEdit, "2,5");
    EXPECT_EQ(m_instrument->m_writes, Writes{"Min"});
    EXPECT_DOUBLE_EQ(m_instrument->m_min, 2.5);
    EXPECT_EQ(m_rows.range->m_firstEdit->text(), "2.5");
    // The neighbour's uncommitted "junk" is replaced by the stored maximum.
    EXPECT_EQ(m_rows.range->m_secondEdit->text(), "100");

    m_instrument->m_writes.clear();
    enter(m_rows.range->m_secondEdit, "x");
    EXPECT_TRUE(m_instrument->m_writes.empty());
    // Nothing was written, yet the field returns to 100, so a typing error does not stay visible
    // in this row.
    EXPECT_EQ(m_rows.range->m_secondEdit->text(), "100");
}

// Enter in either field tries both, in the order first, second. A text that does not convert is
// skipped without stopping the other one.
TEST_F(PropertyRowsTest, DoubleFieldWritesBothConvertingFieldsFirstThenSecondWithoutReload)
{
    // Placed without Enter; it is written when Enter is pressed in the second field, as 5.
    m_rows.fromTo->m_firstEdit->setText("0005");
    enter(m_rows.fromTo->m_secondEdit, "bad");
    EXPECT_EQ(m_instrument->m_writes, Writes{"From"});
    EXPECT_EQ(m_instrument->m_from, 5);
    EXPECT_EQ(m_instrument->m_to, 2);
    EXPECT_EQ(m_rows.fromTo->m_firstEdit->text(), "0005");
    EXPECT_EQ(m_rows.fromTo->m_secondEdit->text(), "bad");

    m_instrument->m_writes.clear();
    enter(m_rows.minMax->m_firstEdit, "-1,5");
    // Only the first field was edited, but the second still holds a number and is written again.
    EXPECT_EQ(m_instrument->m_writes, (Writes{"Min", "Max"}));
    EXPECT_DOUBLE_EQ(m_instrument->m_min, -1.5);
    // Without a reload the comma stays, although a reload in this locale would show a point. The
    // minus sign is accepted by this real-valued row.
    EXPECT_EQ(m_rows.minMax->m_firstEdit->text(), "-1,5");
}

TEST_F(PropertyRowsTest, TextRowsWriteWhateverIsTypedAndCheckBoxesApplyAtOnce)
{
    enter(m_rows.name->m_edit, "Temperatur äöü");
    EXPECT_EQ(m_instrument->m_name, "Temperatur äöü");
    // Empty text is a valid value for a text row and is written, whereas the integer row refuses
    // it.
    enter(m_rows.unit->m_edit, "");
    EXPECT_EQ(m_instrument->m_unit, "");
    enter(m_rows.signal->m_edit, "#5+1");
    EXPECT_EQ(m_instrument->m_source, "#5+1");
    EXPECT_EQ(m_instrument->m_writes, (Writes{"Denom", "Unit", "Source"}));

    m_instrument->m_writes.clear();
    // A click is enough; check boxes need no Enter and are not held back until the panel closes.
    m_rows.name->m_checkBox->click();
    EXPECT_TRUE(m_instrument->m_showName);
    m_rows.showUnit->m_checkBox->click();
    EXPECT_FALSE(m_instrument->m_showUnit);
    EXPECT_EQ(m_instrument->m_writes, (Writes{"ShowName", "ShowUnit"}));
}

TEST_F(PropertyRowsTest, ColourFieldReadsHexOrDecimalIntoItsNumberedColour)
{
    // The dollar sign marks hex, and six digits are accepted although the row itself displays
    // eight.
    enter(m_rows.color->m_edit, "$0000FF");
    EXPECT_EQ(m_instrument->m_colors[1], 0x0000FFu);
    EXPECT_EQ(m_instrument->m_colors[2], 0xFF0000u);
    EXPECT_EQ(m_rows.color->m_swatch->brushColor(), 0x0000FFu);
    // The low byte is red, so 0x0000FF has to appear as full red on screen; a swapped byte order
    // would paint blue.
    EXPECT_EQ(m_rows.color->m_swatch->grab().toImage().pixelColor(40, 13), QColor(255, 0, 0));

    m_instrument->m_writes.clear();
    enter(m_rows.color->m_edit, "red");
    EXPECT_TRUE(m_instrument->m_writes.empty());
    // A colour name does not convert, so the swatch keeps the last valid colour while the typed
    // text remains.
    EXPECT_EQ(m_rows.color->m_swatch->brushColor(), 0x0000FFu);
    EXPECT_EQ(m_rows.color->m_edit->text(), "red");

    // Without a dollar sign the text is decimal: 65280 is 0x00FF00, green. The other numbered
    // colour must not change.
    enter(m_rows.color2->m_edit, "65280");
    EXPECT_EQ(m_instrument->m_colors[2], 0x00FF00u);
    EXPECT_EQ(m_instrument->m_colors[1], 0x0000FFu);
}

TEST_F(PropertyRowsTest, ColourDialogStartsFromTheShownColourAndWritesOnlyOnOk)
{
    QColor offered;
    // Stands in for the modal dialog and records the colour it would open with. An empty optional
    // means that the user cancelled.
    RowDialogs::chooseColor = [&](QWidget *, const QColor &initial) -> std::optional<QColor> {
        offered = initial;
        return std::nullopt;
    };
    m_rows.color2->m_arrowButton->click();
    EXPECT_EQ(offered, QColor(0, 0, 255)); // $FF0000 is blue
    EXPECT_TRUE(m_instrument->m_writes.empty());

    RowDialogs::chooseColor = [](QWidget *, const QColor &) -> std::optional<QColor> {
        return QColor(0x12, 0x34, 0x56);
    };
    m_rows.color2->m_arrowButton->click();
    // Red 0x12 goes into the lowest byte and blue 0x56 into the third, which gives 0x563412.
    EXPECT_EQ(m_instrument->m_colors[2], 0x563412u);
    EXPECT_EQ(m_rows.color2->m_edit->text(), "$00563412");
    EXPECT_EQ(m_rows.color2->m_swatch->brushColor(), 0x563412u);
}

TEST_F(PropertyRowsTest, FontRowWithEmptiedSizeSetsTheNameAndShowsTheOldSize)
{
    EXPECT_EQ(m_rows.font->m_nameEdit->text(), "DejaVu Sans");
    EXPECT_EQ(m_rows.font->m_sizeEdit->text(), "12");
    EXPECT_EQ(m_rows.font->m_swatch->brushColor(), 0x000080u);

    // Set without Enter; the Enter in the size field below applies name and size together.
    m_rows.font->m_nameEdit->setText("DejaVu Serif");
    enter(m_rows.font->m_sizeEdit, "");
    ASSERT_FALSE(m_instrument->m_writes.empty());
    EXPECT_EQ(m_instrument->m_font.m_name, "DejaVu Serif");
    // An empty size is no number, so the old 12 is kept while the new name still goes through, and
    // the reload puts 12 back into the field.
    EXPECT_EQ(m_instrument->m_font.m_size, 12);
    EXPECT_EQ(m_instrument->m_font.m_color, 0x000080u);
    EXPECT_EQ(m_rows.font->m_sizeEdit->text(), "12");

    enter(m_rows.font->m_sizeEdit, "0020");
    EXPECT_EQ(m_instrument->m_font.m_size, 20);
}

TEST_F(PropertyRowsTest, FontRowShowsTheDefaultColourAsBlack)
{
    m_instrument->m_font.m_color = FontDefaultColor;
    // The font was changed behind the row's back, so the row is refilled by hand.
    m_rows.font->loadFrom(*m_instrument);
    EXPECT_EQ(m_rows.font->m_swatch->brushColor(), 0x000000u);
    // Black is for display alone. The working font keeps the default marker, so that a later edit
    // of name or size does not turn it into a fixed black.
    EXPECT_EQ(m_rows.font->m_workingFont.m_color, FontDefaultColor);
}

TEST_F(PropertyRowsTest, FontDialogAndColourDialogWriteTheWorkingFont)
{
    QFont offered;
    RowDialogs::chooseFont = [&](QWidget *, const QFont &initial) -> std::optional<QFont> {
        offered = initial;
        QFont chosen(QStringLiteral("DejaVu Serif"), 20);
        chosen.setBold(true);
        return chosen;
    };
    m_rows.font->m_arrowButton->click();
    EXPECT_EQ(offered.family(), "DejaVu Sans");
    EXPECT_EQ(offered.pointSize(), 12);
    EXPECT_EQ(m_instrument->m_font.m_name, "DejaVu Serif");
    EXPECT_EQ(m_instrument->m_font.m_size, 20);
    EXPECT_TRUE(m_instrument->m_font.m_bold);
    // A QFont carries no colour, so the row has to take it over from its working font.
    EXPECT_EQ(m_instrument->m_font.m_color, 0x000080u);
    EXPECT_EQ(m_rows.font->m_sizeEdit->text(), "20");

    RowDialogs::chooseFont = [](QWidget *, const QFont &) -> std::optional<QFont> {
        QFont nameless;
        // An empty family must not reach the instrument as an empty name; the row writes "default"
        // in its place.
        nameless.setFamily(QString());
        nameless.setPointSize(9);
        return nameless;
    };
    m_rows.font->m_arrowButton->click();
    EXPECT_EQ(m_instrument->m_font.m_name, "default");
    EXPECT_EQ(m_rows.font->m_nameEdit->text(), "default");

    RowDialogs::chooseColor = [](QWidget *, const QColor &) -> std::optional<QColor> {
        return QColor(255, 0, 0);
    };
    // The swatch reacts to the release of the button. At that moment the left button is the cause
    // of the event and no button is held any more, hence the two different button arguments.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_rows.font->m_swatch, &click);
    EXPECT_EQ(m_instrument->m_font.m_color, 0x0000FFu);
    // Size 9 from the previous dialog survives the colour change, so the working font follows each
    // accepted result.
    EXPECT_EQ(m_instrument->m_font.m_size, 9);
    EXPECT_EQ(m_rows.font->m_swatch->brushColor(), 0x0000FFu);
}

// The path is shortened just for a file directly in the project folder. A file in a subfolder
// keeps its full path, as does one elsewhere or one chosen while no project folder is set; in that
// last case the dialog opens in the current directory.
TEST_F(PropertyRowsTest, FileChooserStoresFilesInTheProjectFolderByTheirBareName)
{
    // The project file object is shared beyond this test, so its folder is saved here and put back
    // at the end.
    const std::string savedFolder = projectFile().m_projectFolder;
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
        projectFile().m_projectFolder = c.projectFolder;
        QString title;
        QString folder;
        // The function refers to locals of this pass, so it is assigned anew in each pass and
        // replaced once more after the loop.
        RowDialogs::chooseSaveFile = [&](QWidget *, const QString &t,
                                         const QString &f) -> std::optional<QString> {
            title = t;
            folder = f;
            return c.chosen;
        };
        m_rows.file->m_arrowButton->click();
        EXPECT_EQ(title, "Dateiname");
        EXPECT_EQ(folder, c.offeredFolder);
        EXPECT_EQ(QString::fromStdString(m_instrument->m_fileName), c.stored);
        EXPECT_EQ(m_rows.file->m_edit->text(), c.stored);
    }
    m_instrument->m_writes.clear();
    RowDialogs::chooseSaveFile = [](QWidget *, const QString &, const QString &) {
        return std::optional<QString>();
    };
    m_rows.file->m_arrowButton->click();
    EXPECT_TRUE(m_instrument->m_writes.empty());
    // The checks above are EXPECT ones, which carry on after a failure, so this restore is still
    // reached.
    projectFile().m_projectFolder = savedFolder;
}

// Each row starts where the one above it ends: 0 plus 40 puts the line at 40, and its height of 1
// puts the name at 41.
TEST_F(PropertyRowsTest, RowsStackFromTheTopAndAHelpTextTakesItsOwnHeight)
{
    EXPECT_EQ(m_rows.title->geometry(), QRect(0, 0, 380, 40));
    EXPECT_EQ(m_rows.line->geometry(), QRect(0, 40, 380, 1));
    EXPECT_EQ(m_rows.name->y(), 41);
    EXPECT_EQ(m_rows.help->height(), 220);
    EXPECT_EQ(m_rows.file->y(), m_rows.help->y() + 220);
    EXPECT_EQ(m_rows.output->y(), m_rows.file->y() + 40);
    // The signal row is the last one, so its lower edge is the height of the column.
    EXPECT_EQ(m_listing->m_runningHeight, m_rows.signal->y() + 40);
    EXPECT_EQ(m_listing->rows()->height(), m_listing->m_runningHeight);

    EXPECT_FALSE(m_rows.help->isEnabled());
    EXPECT_TRUE(m_rows.help->m_memo->isReadOnly());
    EXPECT_EQ(m_rows.help->m_memo->document()->blockCount(), 2);
    EXPECT_EQ(m_rows.help->m_memo->document()->firstBlock().text(), "Erste Zeile");
}

TEST_F(PropertyRowsTest, OwnRowColourOnlyWhereTheClassSetsOne)
{
    // Samples three pixels in from the lower right corner, to read the row's background rather
    // than one of its fields.
    const auto shown = [](QWidget *w) {
        return w->grab().toImage().pixelColor(w->width() - 3, w->height() - 3);
    };
    // With red in the low byte, 0xFEEDDC is red 220, green 237 and blue 254, a light blue.
    EXPECT_EQ(shown(m_rows.input), toQColor(0xFEEDDC));
    EXPECT_EQ(shown(m_rows.output), toQColor(0xFEEDDC));
    EXPECT_EQ(shown(m_rows.count), toQColor(PropertyListing::BoxColor));
}

TEST(FontDescriptionConversion, RoundTripKeepsNameSizeAndStyle)
{
    const FontDescription d{"DejaVu Sans Mono", 14, 0x123456, true, true, true, true};
    const QFont q = toQFont(d);
    EXPECT_EQ(q.family(), "DejaVu Sans Mono");
    EXPECT_EQ(q.pointSize(), 14);
    // The colour is handed over separately because it is lost in the QFont; the comparison then
    // covers name, size, colour and the four style flags.
    EXPECT_EQ(fromQFont(q, d.m_color), d);

    QFont pixels(QStringLiteral("DejaVu Sans"));
    // A font sized in pixels reports a point size of -1, which must not end up as the size of the
    // description.
    pixels.setPixelSize(20);
    EXPECT_GT(fromQFont(pixels).m_size, 0);
}

// The result runs up to and including the last slash or backslash, provided the part after it has
// a dot with something behind it. Otherwise it is empty.
TEST(ExtractFolderTest, FolderPartOfNamesWithAnExtension)
{
    struct Case
    {
        const char *name;
        const char *folder;
    };
    // In "/home/a.b/proj" the dot belongs to the folder and does not count, and "proj." has
    // nothing after its dot, so both give an empty folder. ".pulx" has no base name but still
    // counts as having an extension.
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
        EXPECT_EQ(extractFolder(c.name), c.folder) << c.name;
}

} // namespace
