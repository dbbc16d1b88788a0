/*
 * Drives the property panel's listings as a user would and checks both what they show and what
 * they write. The fixture builds the listings into PropertyEditor, which keeps them by instrument
 * kind, and registers a canvas for the instruments. A test looks a listing up by kind, compares
 * its row texts, or passes an instrument to showFor and then types into the rows and reads the
 * instrument's getters. Rows are reached by zero-based position, separator lines included, so
 * adding or moving a row shifts the numbers used in later tests. Listings and run canvas outlive a
 * single test object, so each test must build them and clear them again.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/listings.h"
#include "editing/property_editor.h"
#include "instruments/analog_gauge.h"
#include "instruments/app_context.h"
#include "instruments/led.h"
#include "instruments/numeric_display.h"
#include "instruments/push_button.h"
#include "instruments/remote_label.h"
#include "instruments/set_point.h"
#include "instruments/text_sender.h"

namespace {

// What a row shows: its class, then the texts of its labels and check boxes in creation order
// (the help text for a description row).
std::string rowTexts(PropertyRow *row)
{
    // The class part comes from the object name, not the C++ type, so expected strings begin with
    // names such as TEEELinie.
    QString out = row->objectName();
    // children() gives direct children in the order they were created. Line edits, combo boxes and
    // other widgets match no branch and add nothing, so a separator yields its class alone. A
    // check box without a caption still adds "|[]", which is how "Feste Kommastellen" is expected.
    for (QObject *child : row->children()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            out += QStringLiteral("|") + label->text();
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            out += QStringLiteral("|[") + box->text() + QStringLiteral("]");
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(child))
            out += QStringLiteral("|") + memo->toPlainText();
    }
    // toStdString encodes as UTF-8, which is what the expected literals with umlauts are compared
    // against.
    return out.toStdString();
}

// Commits an edit with a real key event, so the line edit's own Return handling runs. sendEvent
// delivers synchronously and does not take ownership, so the event can live on the stack and the
// row has reacted by the time this returns.
void pressEnter(QLineEdit *edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &press);
}

// Replaces the whole text and then presses Return. setText alone finishes no edit, so the checks
// after a call see the result of the Return key, not of the typing.
void enter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    pressEnter(edit);
}

// Rows that recur in several listings, written exactly as rowTexts prints them. A change to one of
// these captions in the panel therefore shows up in each listing that uses the constant.
const std::string L = "TEEELinie";
const std::string Position = "TEEEIntPaar|Position|X =|Y =";
const std::string Size = "TEEEIntPaar|Abmaße|Breite|Höhe";
const std::string Name = "TEEEZeichenUAuswahl|Name|[Zeigen]";
// The "=" is a second label made after the check box, so it comes last: caption, "[Zeigen]", "=".
// Output rows follow the same pattern with "=>".
const std::string Input = "TEEEEingangUAuswahl|Eingang|[Zeigen]|=";
const std::string Output = "TEEEAusgangUAuswahl|Signalausgang|[Zeigen]|=>";
const std::string Font = "TEEEFont|Schriftart";
const std::string Background = "TEEEFarbe|Hintergrundfarbe";
const std::string FrameColor = "TEEEFarbe|Rahmenfarbe";
const std::string FrameWidth = "TEEEIntFeld|Rahmenbreite";
const std::string Repeat = "TEEEIntFeld|Wiederholen alle|ms";
const std::string WarningLimits = "OptionalRealPair|Warnung unten|Warnung oben";
const std::string AlarmLimits = "OptionalRealPair|Alarm unten|Alarm oben";

// The expected form of a description row. Its text sits in a QPlainTextEdit, so rowTexts appends
// the full memo text, line breaks included.
std::string help(const std::string &text)
{
    return "TEEEBeschreibung|" + text;
}

// One listing as it should look. The rows are compared as a whole vector, so a missing, extra or
// swapped row fails the case.
struct ListingCase
{
    // Appears only in the failure message.
    const char *name;
    int32_t kind;
    std::vector<std::string> rows;
};

// Builds the expected listings on each call. The LED's rows are put together first because ten of
// them follow a numbering pattern; the others are written out in place.
std::vector<ListingCase> cases()
{
    // These ten entries take positions 0 to 9: the colour count is at 8 and the night colour at 9,
    // so the light colours start at 10.
    std::vector<std::string> led = {"TEEETitel|LED-Anzeige",
                                    L,
                                    Name,
                                    Input,
                                    L,
                                    Position,
                                    Size,
                                    L,
                                    "TEEEIntFeld|Anzahl Farben",
                                    "TEEEFarbe|Nachtfarbe (=0)"};
    // Light colour k lands at position 9 + k, from 10 for k = 1 to 19 for k = 10. All ten rows
    // exist whatever the colour count is; the count only decides which of them are hidden.
    for (int k = 1; k <= 10; ++k)
        led.push_back("TEEEFarbe|Leuchtfarbe (=" + std::to_string(k) + ")");
    // The help text comes second to last and a line closes the listing. Other tests find the help
    // row by that distance from the end.
    for (const std::string &row :
         {L, Font, FrameColor, FrameWidth, L,
          help("Einzelne LED. Die Anzahl der Leuchtfarben kann bis maximal 10 Farben eingestellt "
               "werden. Jeder Farbe ist ein Index zugeordnet (0;1;2;3...) über welchen sie über "
               "den Eingang angewählt werden kann. Ein Eingangswert von 0 zeigt die Nachtfarbe, "
               "ein Wert von 1 die Leuchtfarbe 1 usw.. Zwischenwerte werden aufgerundet. Die "
               "Anzeige wird direkt übernommen und sollte daher nicht übertrieben oft "
               "aktualisiert werden."),
          L})
        led.push_back(row);

    // The positions in these lists are the indexes passed to rowAt. In the gauge, for example,
    // "Skalenbereich" is at 12, "Teilung" at 14 and the alarm limits at 18.
    return {
        {"gauge",
         KindAnalogGauge,
         {"TEEETitel|Analoganzeige horizontal",
          L,
          Name,
          Input,
          "TEEEZeichenUAuswahl|Einheit|[Zeigen]",
          L,
          "TEEEAuswahlFeld|Skalenbeschriftung|[Zeigen]",
          "TEEEIntFeld|Nachkommastellen",
          L,
          Position,
          Size,
          L,
          "TEEERealPaar|Skalenbereich|Min|Max",
          L,
          "TEEEIntDoppel|Teilung|Feinteilung",
          "TEEERealDoppel|Skalenstärke|Fein",
          L,
          WarningLimits,
          AlarmLimits,
          L,
          "TEEEFarbe|Zeigerfarbe",
          "TEEEFarbe|Skalenfarbe",
          Background,
          "TEEEFarbe|Skalenhintergrund",
          FrameColor,
          FrameWidth,
          L,
          help("Zeigt Zahlenwert, der sich aus der in Eingang definierten Berechnungsvorschrift "
               "bestimmt, auf einer Analogskala an. Eingangswerte müssen als Zahlenwert (\"F\") "
               "formatiert sein \nBsp: Eingang \"#5\" führt mit Befehl \"#5F12;\" zur "
               "Darstellung des Wertes \"12\" auf der Skala."),
          L}},
        {"numeric display",
         KindNumericDisplay,
         {"TEEETitel|Numerische Digitalanzeige",
          L,
          Name,
          Input,
          "TEEEZeichenUAuswahl|Einheit|[Zeigen]",
          L,
          Position,
          Size,
          L,
          "TEEEIntFeld|Nachkommastellen",
          "TEEEAuswahlFeld|Feste Kommastellen|[]",
          L,
          WarningLimits,
          AlarmLimits,
          L,
          Font,
          Background,
          FrameColor,
          FrameWidth,
          L,
          help("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
               "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
               "formatiert sein \nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
               "Anzeige \"13,3\""),
          L}},
        {"remote label",
         KindRemoteLabel,
         {"TEEETitel|Fernanzeige", L, "TEEEZeichenfeld|Name",
          "TEEEEingang|Signaleingang|=", "TEEEZeichenfeld|Platzhalter", L, Position, Size, L, Font,
          Background, FrameColor, FrameWidth, L,
          help("Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang definierten Kanal "
               "eingeht.\nBsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl "
               "\"#5SEins;\""),
          L}},
        {"text sender",
         KindTextSender,
         {"TEEETitel|Zeichenausgabe", L, Name, Output, L, Position, Size, L, Repeat, L, Font,
          Background, "TEEEFarbe|Farbe Schriftfeld", FrameColor, FrameWidth, L,
          help("Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in Signalausgang "
               "angegebenen Kanal.\nBsp: Zeichenfolge \"Test12\" und Ausgang \"#5\" resultiert "
               "in Ausgabe \"#5STest12;\""),
          L}},
        {"push button",
         KindPushButton,
         {"TEEETitel|Taster", L, Name, Output, L, Position, Size, L,
          "TEEEAuswahlFeld|Ein-Aus-Signal|[Aktiv]", Repeat, L, Font, FrameColor, FrameWidth, L,
          help("Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). Im Modus "
               "\"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der Wert 1 und beim "
               "Loslassen der Wert 0 gesendet.\nBsp: Mit Ausgang \"#5\" erzeugt ein Drücken den "
               "Befehl \"#5F1;\""),
          L}},
        {"LED", KindLed, led},
    };
}

// The six listings built as the start-up builds them, and a canvas for instruments.
class ListingsTest : public ::testing::Test
{
protected:
    // TearDown looks for the created instruments among this widget's direct children. As a member
    // it is still alive then, and goes with the fixture afterwards.
    QWidget m_canvas;

    // Runs before each test. A listing has to be built before listingFor can return it or showFor
    // can fill it, so the builders for all kinds used below are called here.
    void SetUp() override
    {
        setRunCanvas(&m_canvas);
        m_canvas.resize(800, 600);
        buildAnalogGaugeListing();
        buildNumericDisplayListing();
        buildRemoteLabelListing();
        buildTextSenderListing();
        buildButtonListing();
        buildLedListing();
        buildSetPointListing();
    }
    void TearDown() override
    {
        // Listings go first, while the instrument last shown in them still exists. They belong to
        // PropertyEditor and not to the fixture, so without this call they would carry over into
        // the next test.
        PropertyEditor::destroyListings();
        // findChildren returns its own list, so deleting the widgets does not disturb the walk.
        // The search stops at direct children because an instrument nested in another is deleted
        // by its parent and would otherwise be deleted twice.
        qDeleteAll(m_canvas.findChildren<Instrument *>(Qt::FindDirectChildrenOnly));
        // The canvas is destroyed with the fixture, so the global pointer to it must not stay set.
        setRunCanvas(nullptr);
    }

    // Precondition: the kind was built in SetUp. The check is an EXPECT because the ASSERT macros
    // can only be used in functions returning void.
    static PropertyListing &listing(int32_t kind)
    {
        PropertyListing *l = PropertyEditor::listingFor(kind);
        EXPECT_NE(l, nullptr);
        return *l;
    }
    // Gives the row at a zero-based position if it is of class Row, and nullptr if it is of
    // another class, which the ASSERT lines in the tests catch. A position past the end makes at()
    // throw, which fails the test.
    template <class Row> static Row *rowAt(int32_t kind, std::size_t index)
    {
        return dynamic_cast<Row *>(listing(kind).m_entries.at(index));
    }
    static std::vector<bool> lightRowsShown(PropertyListing &l)
    {
        // Collects one flag for each light-colour row, colour 1 first. isHidden reports whether
        // the row itself was hidden. isVisible would not do, as it is also false when a parent
        // window is not shown.
        std::vector<bool> shown;
        for (std::size_t i = 10; i < 20; ++i)
            shown.push_back(!l.m_entries[i]->isHidden());
        return shown;
    }
    // Each visible row directly below the visible row before it.
    static void expectStacked(PropertyListing &l, const char *when)
    {
        // Sum of the heights of the visible rows so far, which is where the next one must begin.
        // With visible rows 30 and 20 high and a hidden one between them, the expected tops are 0
        // and 30 and the total is 50.
        int top = 0;
        for (std::size_t i = 0; i < l.m_entries.size(); ++i) {
            if (l.m_entries[i]->isHidden())
                continue;
            // The message counts rows from 1, while rowAt counts from 0.
            EXPECT_EQ(l.m_entries[i]->y(), top) << when << ", row " << i + 1;
            top += l.m_entries[i]->height();
        }
        // The container must end where the last visible row ends, so hidden rows leave no blank
        // space to scroll into.
        EXPECT_EQ(l.rows()->height(), top) << when;
    }
};

// Compares whole vectors, so a failure prints both lists and shows where they part. The vector
// returned by cases() lives until the loop ends, which keeps the reference c valid.
TEST_F(ListingsTest, EveryListingHasItsRowsInOrder)
{
    for (const ListingCase &c : cases()) {
        PropertyListing &l = listing(c.kind);
        std::vector<std::string> rows;
        for (PropertyRow *row : l.m_entries)
            rows.push_back(rowTexts(row));
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST_F(ListingsTest, HelpBoxesAndChannelRowsLookAsGiven)
{
    const struct
    {
        int32_t kind;
        int helpHeight;
    } helps[] = {{KindAnalogGauge, 140}, {KindNumericDisplay, 140}, {KindRemoteLabel, 100},
                 {KindTextSender, 120},  {KindPushButton, 140},     {KindLed, 200}};
    for (const auto &h : helps) {
        PropertyListing &l = listing(h.kind);
        // The last entry is the closing line, so the help row is the one before it.
        PropertyRow *help = l.m_entries[l.m_entries.size() - 2];
        EXPECT_EQ(help->height(), h.helpHeight) << h.kind;
        // A disabled row takes no keyboard input, so the help text cannot be edited.
        EXPECT_FALSE(help->isEnabled()) << h.kind;
        // The channel row is the fourth in every listing, on light blue.
        PropertyRow *channel = l.m_entries[3];
        // Both checks are needed: Qt paints the palette's window colour behind a child widget only
        // if autoFillBackground is on.
        EXPECT_TRUE(channel->autoFillBackground()) << h.kind;
        EXPECT_EQ(channel->palette().color(QPalette::Window), QColor(0xDC, 0xED, 0xFE)) << h.kind;
    }
}

// A wrong accessor behind a row shows as a wrong value or a write to the wrong setting.
TEST_F(ListingsTest, RowsReadAndWriteTheirOwnSettings)
{
    auto *gauge = createAnalogGauge();
    // Connects the listing of the gauge's kind with this gauge: the fields are filled from it, and
    // later edits go to it.
    PropertyEditor::showFor(gauge);
    auto *range = rowAt<RealRangeRow>(KindAnalogGauge, 12);
    auto *divisions = rowAt<IntPairRow>(KindAnalogGauge, 14);
    auto *widths = rowAt<RealPairRow>(KindAnalogGauge, 15);
    // Stops the test here if a position holds a row of another class, before the null pointer is
    // used.
    ASSERT_TRUE(range && divisions && widths);
    EXPECT_EQ(range->m_secondEdit->text(), "100");
    // The two values in a pair differ, 4 and 5 here and 3 and 2 below, so swapped accessors would
    // show.
    EXPECT_EQ(divisions->m_firstEdit->text(), "4");
    EXPECT_EQ(divisions->m_secondEdit->text(), "5");
    EXPECT_EQ(widths->m_firstEdit->text(), "3");
    EXPECT_EQ(widths->m_secondEdit->text(), "2");
    enter(divisions->m_secondEdit, "7");
    EXPECT_EQ(gauge->getSubSpacing(), 7);
    // Editing one half of the pair must leave the other at its value of 4.
    EXPECT_EQ(gauge->getSpacing(), 4);
    // Position 10 is the size row; its first field is the width and its second the height.
    enter(rowAt<IntRangeRow>(KindAnalogGauge, 10)->m_secondEdit, "33");
    EXPECT_EQ(gauge->height(), 33);

    auto *display = createNumericDisplay();
    PropertyEditor::showFor(display);
    auto *unit = rowAt<TextWithCheckRow>(KindNumericDisplay, 4);
    ASSERT_NE(unit, nullptr);
    enter(unit->m_edit, "mA");
    unit->m_checkBox->click();
    EXPECT_EQ(display->getUnit(), "mA");
    EXPECT_TRUE(display->getShowUnit());
    // The name row has the same class and its own check box, so this shows that the click on the
    // unit row did not reach the name's setting.
    EXPECT_FALSE(display->getShowName());
    rowAt<CheckBoxRow>(KindNumericDisplay, 10)->m_checkBox->click();
    EXPECT_TRUE(display->getFixedDecimals());

    auto *button = createButton();
    PropertyEditor::showFor(button);
    // The name check box must not switch the display of the signal, which sits in the next row.
    rowAt<TextWithCheckRow>(KindPushButton, 2)->m_checkBox->click();
    EXPECT_TRUE(button->getShowName());
    EXPECT_FALSE(button->getShowSource());
    rowAt<CheckBoxRow>(KindPushButton, 8)->m_checkBox->click();
    EXPECT_TRUE(button->getDoubleNotify());
    enter(rowAt<IntegerRow>(KindPushButton, 9)->m_edit, "250");
    EXPECT_EQ(button->getRepeatPeriod(), 250);

    auto *sender = createTextSender();
    PropertyEditor::showFor(sender);
    enter(rowAt<IntegerRow>(KindTextSender, 8)->m_edit, "40");
    EXPECT_EQ(sender->getRepeatPeriod(), 40);
    // Colours are typed as hexadecimal after a dollar sign. The leading 00 adds nothing to the
    // value, so the getter returns 0x123456.
    enter(rowAt<ColorRow>(KindTextSender, 12)->m_edit, "$00123456");
    EXPECT_EQ(sender->getEditColor(), 0x123456u);
    // The background colour sits one row above and has the same row class, so a mixed-up accessor
    // would change it instead.
    EXPECT_NE(sender->getBackgroundColor(), 0x123456u);

    auto *label = createRemoteLabel();
    PropertyEditor::showFor(label);
    enter(rowAt<FormulaRow>(KindRemoteLabel, 3)->m_edit, "#7");
    EXPECT_EQ(label->getSource(), "#7");
    enter(rowAt<TextRow>(KindRemoteLabel, 4)->m_edit, "Gerät einschalten");
    EXPECT_EQ(label->getEmptyText(), "Gerät einschalten");
    // No text has arrived for this label, so the new placeholder must appear on it at once. The
    // umlaut also checks that the text survives the way into the instrument and back.
    EXPECT_EQ(label->m_textLabel->text(), QStringLiteral("Gerät einschalten"));
}

// The limit fields: a number sets the limit, an empty field removes it, a text that is no number
// gives way to the limit as it is.
TEST_F(ListingsTest, LimitFieldsSetAndRemoveLimits)
{
    auto *display = createNumericDisplay();
    PropertyEditor::showFor(display);
    auto *warnings = rowAt<OptionalRealPairRow>(KindNumericDisplay, 12);
    auto *alarms = rowAt<OptionalRealPairRow>(KindNumericDisplay, 13);
    ASSERT_TRUE(warnings && alarms);
    // A limit that is not set is shown as an empty field, not as zero.
    EXPECT_EQ(warnings->m_firstEdit->text(), "");
    EXPECT_EQ(alarms->m_secondEdit->text(), "");
    // The field takes a decimal comma: "80,5" becomes 80.5. That value is exact in binary, so the
    // comparison below needs no tolerance.
    enter(warnings->m_secondEdit, "80,5");
    enter(alarms->m_secondEdit, "95");
    EXPECT_EQ(display->getLimit(LimitKind::WarningHigh), 80.5);
    EXPECT_EQ(display->getLimit(LimitKind::AlarmHigh), 95.0);
    // Setting the upper warning limit must not create a lower one.
    EXPECT_EQ(display->getLimit(LimitKind::WarningLow), std::nullopt);
    // "viel" is no number, so the limit stays at 95 and the field is set back to "95".
    enter(alarms->m_secondEdit, "viel");
    EXPECT_EQ(display->getLimit(LimitKind::AlarmHigh), 95.0);
    EXPECT_EQ(alarms->m_secondEdit->text(), "95");
    // A single blank counts as empty. The limit is removed and the field ends up with no text, not
    // with the blank.
    enter(warnings->m_secondEdit, " ");
    EXPECT_EQ(display->getLimit(LimitKind::WarningHigh), std::nullopt);
    EXPECT_EQ(warnings->m_secondEdit->text(), "");

    // The gauge's rows edit the gauge's limits.
    auto *gauge = createAnalogGauge();
    PropertyEditor::showFor(gauge);
    auto *gaugeAlarms = rowAt<OptionalRealPairRow>(KindAnalogGauge, 18);
    ASSERT_NE(gaugeAlarms, nullptr);
    enter(gaugeAlarms->m_firstEdit, "-5");
    EXPECT_EQ(gauge->getLimit(LimitKind::AlarmLow), -5.0);
}

// A size beyond the kind's maximum is cut, and the field then shows the size taken; a size
// taken as typed, or a text that is no number, stays as typed.
TEST_F(ListingsTest, SizeFieldsShowTheSizeTheInstrumentTook)
{
    auto *sender = createTextSender();
    PropertyEditor::showFor(sender);
    auto *size = rowAt<IntRangeRow>(KindTextSender, 6);
    ASSERT_NE(size, nullptr);
    // height picks the field to type in, taken is the extent the instrument should have
    // afterwards, and shown is the text the field should then hold.
    struct Case
    {
        bool height;
        QString typed;
        int taken;
        QString shown;
    };
    // The cases run in order on the same sender and build on each other: the last two expect a
    // width of 300 because "300" set it just before. "0050" is taken as 50 without a cut, so its
    // zeros stay. "2147483647" is the largest 32-bit signed number and is still read as one before
    // being cut to MaxExtent.
    const Case cases[] = {
        {true, "100000", TextSender::MaxHeight, QString::number(TextSender::MaxHeight)},
        {false, "2147483647", Instrument::MaxExtent, QString::number(Instrument::MaxExtent)},
        {true, "0050", 50, "0050"},
        {false, "300", 300, "300"},
        {false, "-5", 300, "-5"}, // no number for the panel: nothing written
        {false, "breit", 300, "breit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QLineEdit *edit = c.height ? size->m_secondEdit : size->m_firstEdit;
        enter(edit, c.typed);
        EXPECT_EQ(c.height ? sender->height() : sender->width(), c.taken);
        EXPECT_EQ(edit->text(), c.shown);
    }
}

TEST_F(ListingsTest, LedColourRowsFollowTheColourCount)
{
    PropertyListing &l = listing(KindLed);
    const std::vector<bool> one = {true,  false, false, false, false,
                                   false, false, false, false, false};
    // Checked before an instrument is shown: the freshly built listing already starts with one
    // light colour.
    EXPECT_EQ(lightRowsShown(l), one);
    expectStacked(l, "built");

    auto *led = createLed();
    auto *other = createLed();
    // The two LEDs differ in colour count, so each showFor below has to hide or reveal rows and
    // move those underneath.
    other->setColorCount(3);
    PropertyEditor::showFor(other);
    EXPECT_EQ(lightRowsShown(l), (std::vector<bool>{true, true, true, false, false, false, false,
                                                    false, false, false}));
    expectStacked(l, "shown with 3 colours");

    PropertyEditor::showFor(led);
    EXPECT_EQ(lightRowsShown(l), one);
    expectStacked(l, "shown with 1 colour");

    auto *count = rowAt<IntegerRow>(KindLed, 8);
    ASSERT_NE(count, nullptr);
    // The count is held between 1 and 10, so "0" gives 1 and "12" gives 10. The steps go down as
    // well as up, so rows are both revealed and hidden again.
    const struct
    {
        const char *typed;
        int32_t count;
    } counts[] = {{"10", 10}, {"4", 4}, {"0", 1}, {"12", 10}};
    for (const auto &c : counts) {
        enter(count->m_edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(led->getColorCount(), c.count) << c.typed;
        std::vector<bool> expected;
        for (int k = 1; k <= 10; ++k)
            expected.push_back(k <= c.count);
        EXPECT_EQ(lightRowsShown(l), expected) << c.typed;
        expectStacked(l, c.typed);
    }

    // Each light-colour row reaches its own colour.
    enter(rowAt<ColorRow>(KindLed, 13)->m_edit, "$00ABCDEF");
    EXPECT_EQ(led->getLightColor(4), 0xABCDEFu);
    // The neighbouring colour keeps its default, so the edit went to colour 4 alone.
    EXPECT_EQ(led->getLightColor(3), 0x00FFFFu);
    PropertyEditor::showFor(other);
    // Position 11 is light colour 2. After the switch the field shows the other LED's value,
    // written with eight hexadecimal digits.
    EXPECT_EQ(rowAt<ColorRow>(KindLed, 11)->m_edit->text(), "$000000FF");
}

} // namespace

namespace {

// Checks the set-point's rows first and then edits through one row of each main type: choice, real
// number, text and integer.
TEST_F(ListingsTest, SetPointListingEditsEverySetting)
{
    std::vector<std::string> rows;
    for (PropertyRow *row : listing(KindSetPoint).m_entries)
        rows.push_back(rowTexts(row));
    // The help text is taken from the listing itself, so this comparison covers its place and not
    // its wording. The search after it makes sure that the example command is in there.
    const std::vector<std::string> expected = {"TEEETitel|Sollwert",
                                               L,
                                               Name,
                                               Output,
                                               L,
                                               Position,
                                               Size,
                                               L,
                                               "TEEEAuswahlListe|Darstellung",
                                               "TEEERealFeld|Minimum",
                                               "TEEERealFeld|Maximum",
                                               "TEEERealFeld|Schrittweite",
                                               "TEEEIntFeld|Nachkommastellen",
                                               "TEEEZeichenfeld|Einheit",
                                               L,
                                               "TEEEZeichenfeld|Rückmeldung",
                                               "TEEERealFeld|Toleranz",
                                               "TEEEIntFeld|Warnung nach ms",
                                               L,
                                               Repeat,
                                               L,
                                               Font,
                                               Background,
                                               "TEEEFarbe|Farbe Rückmeldung",
                                               "TEEEFarbe|Farbe Warnung",
                                               FrameColor,
                                               FrameWidth,
                                               L,
                                               rows.at(rows.size() - 2),
                                               L};
    EXPECT_EQ(rows, expected);
    EXPECT_NE(rows.at(rows.size() - 2).find("\"#5F12.5;\""), std::string::npos);

    auto *setPoint = createSetPoint();
    PropertyEditor::showFor(setPoint);
    auto *look = rowAt<ChoiceRow>(KindSetPoint, 8);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->m_comboBox->count(), 3);
    EXPECT_EQ(look->m_comboBox->itemText(2), QStringLiteral("Drehknopf"));
    look->m_comboBox->setCurrentIndex(2);
    // setCurrentIndex from code does not emit activated, which Qt keeps for a choice made by the
    // user. The signal is sent by hand so that the row writes the new look.
    emit look->m_comboBox->activated(2);
    EXPECT_EQ(setPoint->getLook(), SetPoint::LookDial);
    // Position 10 is the maximum, between minimum at 9 and step at 11, which have the same row
    // class.
    enter(rowAt<RealRow>(KindSetPoint, 10)->m_edit, "12,5");
    EXPECT_DOUBLE_EQ(setPoint->getMaximum(), 12.5);
    enter(rowAt<TextRow>(KindSetPoint, 15)->m_edit, "#7*2");
    EXPECT_EQ(setPoint->getReadBackSource(), "#7*2");
    enter(rowAt<IntegerRow>(KindSetPoint, 17)->m_edit, "750");
    EXPECT_EQ(setPoint->getWarnDelay(), 750);
    // Another set-point shows its own look.
    auto *other = createSetPoint();
    PropertyEditor::showFor(other);
    // The same combo box serves each set-point in turn, so it must go back to the new one's first
    // look although the dial was chosen for the one before.
    EXPECT_EQ(look->m_comboBox->currentIndex(), 0);
}

} // namespace
