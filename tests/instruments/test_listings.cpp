/*
 * Builds the property listings of six instrument kinds and checks their rows, their look and the
 * settings behind them. A test creates an instrument and binds the listing of its kind to it with
 * ShowFor(); it then picks a row by its fixed index, types or clicks in it and reads the
 * instrument's getter. Those zero-based indexes follow the row order spelled out in the table of
 * expected listings, so inserting or moving a row means adapting both. Listings and run canvas are
 * global state, set up before a test and taken down after it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/uPropertyEditor.h"
#include "instruments/uAppContext.h"
#include "instruments/uListings.h"
#include "instruments/uQXAnalogDisp.h"
#include "instruments/uQXButton.h"
#include "instruments/uQXNumericDisp.h"
#include "instruments/uQXRemoteLabel.h"
#include "instruments/uQXStringSend.h"
#include "instruments/uQXled.h"

namespace {

// What a row shows: its class, then the texts of its labels and check boxes in creation order
// (the help text for a description row).
std::string RowTexts(TEEEintrag *row)
{
    // The object name stands in for the class name. Line edits are passed over, so the result does
    // not depend on the values in a row. A check box without a caption still leaves a trace as
    // "|[]", which is how the fixed-decimals row of the numeric display appears.
    QString out = row->objectName();
    for (QObject *child : row->children()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            out += QStringLiteral("|") + label->text();
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            out += QStringLiteral("|[") + box->text() + QStringLiteral("]");
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(child))
            out += QStringLiteral("|") + memo->toPlainText();
    }
    return out.toStdString();
}

void PressEnter(QLineEdit *edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &press);
}

// Replaces the text and commits it with Return, as a user would. The key event is sent, not
// posted, so its handlers have run by the time this returns and the caller can read the instrument
// straight away.
void Enter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    PressEnter(edit);
}

// Expected rows in the format RowTexts() produces: class, then captions split by bars. Rows that
// several listings share are named once here; a row with its own wording is written out in the
// table. The trailing "=" and "=>" are labels of the channel rows.
const std::string L = "TEEELinie";
const std::string Position = "TEEEIntPaar|Position|X =|Y =";
const std::string Size = "TEEEIntPaar|Abmaße|Breite|Höhe";
const std::string Name = "TEEEZeichenUAuswahl|Name|[Zeigen]";
const std::string Eingang = "TEEEEingangUAuswahl|Eingang|[Zeigen]|=";
const std::string Ausgang = "TEEEAusgangUAuswahl|Signalausgang|[Zeigen]|=>";
const std::string Font = "TEEEFont|Schriftart";
const std::string Background = "TEEEFarbe|Hintergrundfarbe";
const std::string FrameColor = "TEEEFarbe|Rahmenfarbe";
const std::string FrameWidth = "TEEEIntFeld|Rahmenbreite";

std::string Help(const std::string &text)
{
    return "TEEEBeschreibung|" + text;
}

struct ListingCase
{
    const char *name;
    int32_t kind;
    std::vector<std::string> rows;
};

std::vector<ListingCase> Cases()
{
    std::vector<std::string> led = {"TEEETitel|LED-Anzeige",
                                    L,
                                    Name,
                                    Eingang,
                                    L,
                                    Position,
                                    Size,
                                    L,
                                    "TEEEIntFeld|Anzahl Farben",
                                    "TEEEFarbe|Nachtfarbe (=0)"};
    // The ten light colours follow the night colour at index 9, so colour k sits at index 9 + k.
    // LightRowsShown() and the row numbers in the LED test rely on this.
    for (int k = 1; k <= 10; ++k)
        led.push_back("TEEEFarbe|Leuchtfarbe (=" + std::to_string(k) + ")");
    for (const std::string &row :
         {L, Font, FrameColor, FrameWidth, L,
          Help("Einzelne LED. Die Anzahl der Leuchtfarben kann bis maximal 10 Farben eingestellt "
               "werden. Jeder Farbe ist ein Index zugeordnet (0;1;2;3...) über welchen sie über "
               "den Eingang angewählt werden kann. Ein Eingangswert von 0 zeigt die Nachtfarbe, "
               "ein Wert von 1 die Leuchtfarbe 1 usw.. Zwischenwerte werden aufgerundet. Die "
               "Anzeige wird direkt übernommen und sollte daher nicht übertrieben oft "
               "aktualisiert werden."),
          L})
        led.push_back(row);

    return {
        {"gauge",
         ekAnalogDisp,
         {"TEEETitel|Analoganzeige horizontal",
          L,
          Name,
          Eingang,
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
          "TEEEFarbe|Zeigerfarbe",
          "TEEEFarbe|Skalenfarbe",
          Background,
          "TEEEFarbe|Skalenhintergrund",
          FrameColor,
          FrameWidth,
          L,
          Help("Zeigt Zahlenwert, der sich aus der in Eingang definierten Berechnungsvorschrift "
               "bestimmt, auf einer Analogskala an. Eingangswerte müssen als Zahlenwert (\"F\") "
               "formatiert sein \nBsp: Eingang \"#5\" führt mit Befehl \"#5F12;\" zur "
               "Darstellung des Wertes \"12\" auf der Skala."),
          L}},
        {"numeric display",
         ekNumericDisp,
         {"TEEETitel|Numerische Digitalanzeige", L, Name, Eingang,
          "TEEEZeichenUAuswahl|Einheit|[Zeigen]", L, Position, Size, L,
          "TEEEIntFeld|Nachkommastellen", "TEEEAuswahlFeld|Feste Kommastellen|[]", L, Font,
          Background, FrameColor, FrameWidth, L,
          Help("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
               "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
               "formatiert sein \nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
               "Anzeige \"13,3\""),
          L}},
        {"remote label",
         ekRemoteLabel,
         {"TEEETitel|Fernanzeige", L, "TEEEZeichenfeld|Name", "TEEEEingang|Signaleingang|=", L,
          Position, Size, L, Font, Background, FrameColor, FrameWidth, L,
          Help("Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang definierten Kanal "
               "eingeht.\nBsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl "
               "\"#5SEins;\""),
          L}},
        {"text sender",
         ekStringSend,
         {"TEEETitel|Zeichenausgabe", L, Name, Ausgang, L, Position, Size, L, Font, Background,
          "TEEEFarbe|Farbe Schriftfeld", FrameColor, FrameWidth, L,
          Help("Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in Signalausgang "
               "angegebenen Kanal.\nBsp: Zeichenfolge \"Test12\" und Ausgang \"#5\" resultiert "
               "in Ausgabe \"#5STest12;\""),
          L}},
        {"push button",
         ekButton,
         {"TEEETitel|Taster", L, Name, Ausgang, L, Position, Size, L,
          "TEEEAuswahlFeld|Ein-Aus-Signal|[Aktiv]", L, Font, FrameColor, FrameWidth, L,
          Help("Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). Im Modus "
               "\"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der Wert 1 und beim "
               "Loslassen der Wert 0 gesendet.\nBsp: Mit Ausgang \"#5\" erzeugt ein Drücken den "
               "Befehl \"#5F1;\""),
          L}},
        {"LED", ekLed, led},
    };
}

// The six listings built as the start-up builds them, and a canvas for instruments.
class ListingsTest : public ::testing::Test
{
protected:
    QWidget canvas;

    void SetUp() override
    {
        // Set before any instrument is created; TearDown() later finds the instruments as direct
        // children of this canvas.
        SetRunCanvas(&canvas);
        canvas.resize(800, 600);
        BuildAnalogDispListing();
        BuildNumericDispListing();
        BuildRemoteLabelListing();
        BuildStringSendListing();
        BuildButtonListing();
        BuildLedListing();
    }
    void TearDown() override
    {
        // The listings go first, while the instruments they were showing still exist.
        // findChildren() returns a list of its own, so deleting instruments does not disturb the
        // iteration. The canvas is a member of the fixture and about to be destroyed, so the
        // global reference to it is cleared last.
        TPropertyEditor::DestroyListings();
        qDeleteAll(canvas.findChildren<TQXElement *>(Qt::FindDirectChildrenOnly));
        SetRunCanvas(nullptr);
    }

    static TEEListing &Listing(int32_t kind)
    {
        TEEListing *l = TPropertyEditor::ListingFor(kind);
        EXPECT_NE(l, nullptr);
        return *l;
    }
    // An index past the end throws from at(), and a row of another type gives a null pointer, so
    // an assertion on the result also checks that the index still meets the expected kind of row.
    template <class Row> static Row *RowAt(int32_t kind, std::size_t index)
    {
        return dynamic_cast<Row *>(Listing(kind).Entries.at(index));
    }
    // Covers the light-colour rows, indexes 10 to 19. isHidden() reports whether the row itself
    // was hidden; isVisible() would be false for all ten here, since the listing's window need not
    // be on screen.
    static std::vector<bool> LightRowsShown(TEEListing &l)
    {
        std::vector<bool> shown;
        for (std::size_t i = 10; i < 20; ++i)
            shown.push_back(!l.Entries[i]->isHidden());
        return shown;
    }
    // Each visible row directly below the visible row before it.
    static void ExpectStacked(TEEListing &l, const char *when)
    {
        // Adds up the heights of the rows shown so far, which is where the next one must start.
        // With heights 20, hidden, 30 the tops are 0 and 20 and the container ends at 50. Messages
        // count rows from 1, unlike RowAt().
        int top = 0;
        for (std::size_t i = 0; i < l.Entries.size(); ++i) {
            if (l.Entries[i]->isHidden())
                continue;
            EXPECT_EQ(l.Entries[i]->y(), top) << when << ", row " << i + 1;
            top += l.Entries[i]->height();
        }
        EXPECT_EQ(l.Rows()->height(), top) << when;
    }
};

TEST_F(ListingsTest, EveryListingHasItsRowsInOrder)
{
    for (const ListingCase &c : Cases()) {
        TEEListing &l = Listing(c.kind);
        // Whole vectors are compared, so a missing, extra or swapped row fails as well as a wrong
        // caption.
        std::vector<std::string> rows;
        for (TEEEintrag *row : l.Entries)
            rows.push_back(RowTexts(row));
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST_F(ListingsTest, HelpBoxesAndChannelRowsLookAsGiven)
{
    const struct
    {
        int32_t kind;
        int helpHeight;
    } helps[] = {{ekAnalogDisp, 140}, {ekNumericDisp, 140}, {ekRemoteLabel, 100},
                 {ekStringSend, 120}, {ekButton, 140},      {ekLed, 200}};
    for (const auto &h : helps) {
        TEEListing &l = Listing(h.kind);
        // The last row of each listing is a separator line, which puts the help text second from
        // the end.
        TEEEintrag *help = l.Entries[l.Entries.size() - 2];
        EXPECT_EQ(help->height(), h.helpHeight) << h.kind;
        EXPECT_FALSE(help->isEnabled()) << h.kind;
        // The channel row is the fourth in every listing, on light blue.
        TEEEintrag *channel = l.Entries[3];
        // Without autoFillBackground Qt would not paint the palette's window colour for a child
        // widget, so checking the palette alone would prove little.
        EXPECT_TRUE(channel->autoFillBackground()) << h.kind;
        EXPECT_EQ(channel->palette().color(QPalette::Window), QColor(0xDC, 0xED, 0xFE)) << h.kind;
    }
}

// A wrong accessor behind a row shows as a wrong value or a write to the wrong setting.
TEST_F(ListingsTest, RowsReadAndWriteTheirOwnSettings)
{
    auto *gauge = CreateAnalogDisp();
    TPropertyEditor::ShowFor(gauge);
    auto *range = RowAt<TEEERealPaar>(ekAnalogDisp, 12);
    auto *divisions = RowAt<TEEEIntDoppel>(ekAnalogDisp, 14);
    auto *widths = RowAt<TEEERealDoppel>(ekAnalogDisp, 15);
    ASSERT_TRUE(range && divisions && widths);
    // These values come from a new gauge that nothing has changed yet, so they show that ShowFor()
    // fills the fields from the instrument's settings.
    EXPECT_EQ(range->SecondEdit->text(), "100");
    EXPECT_EQ(divisions->FirstEdit->text(), "4");
    EXPECT_EQ(divisions->SecondEdit->text(), "5");
    EXPECT_EQ(widths->FirstEdit->text(), "3");
    EXPECT_EQ(widths->SecondEdit->text(), "2");
    Enter(divisions->SecondEdit, "7");
    // Reading both numbers back catches crossed accessors: the 7 has to arrive in the fine
    // division while the coarse one keeps its 4.
    EXPECT_EQ(gauge->GetSubSpacing(), 7);
    EXPECT_EQ(gauge->GetSpacing(), 4);
    // Row 10 is the size pair, whose second field is the height.
    Enter(RowAt<TEEEIntPaar>(ekAnalogDisp, 10)->SecondEdit, "33");
    EXPECT_EQ(gauge->height(), 33);

    auto *display = CreateNumericDisp();
    TPropertyEditor::ShowFor(display);
    auto *unit = RowAt<TEEEZeichenUAuswahl>(ekNumericDisp, 4);
    ASSERT_NE(unit, nullptr);
    Enter(unit->Edit, "mA");
    unit->CheckBox->click();
    EXPECT_EQ(display->GetUnit(), "mA");
    EXPECT_TRUE(display->GetShowUnit());
    // The name row has a check box of the same kind; it must not be the one that reacted.
    EXPECT_FALSE(display->GetShowName());
    RowAt<TEEEAuswahlFeld>(ekNumericDisp, 10)->CheckBox->click();
    EXPECT_TRUE(display->GetFixedDecimals());

    auto *button = CreateButton();
    TPropertyEditor::ShowFor(button);
    RowAt<TEEEZeichenUAuswahl>(ekButton, 2)->CheckBox->click();
    EXPECT_TRUE(button->GetShowDenom());
    EXPECT_FALSE(button->GetShowSource());
    RowAt<TEEEAuswahlFeld>(ekButton, 8)->CheckBox->click();
    EXPECT_TRUE(button->GetDoubleNotify());

    auto *sender = CreateStringSend();
    TPropertyEditor::ShowFor(sender);
    // Colours are entered as a dollar sign and eight hex digits, so this is 0x123456. The
    // background row sits directly above, and the second check makes sure it did not receive the
    // value.
    Enter(RowAt<TEEEFarbe>(ekStringSend, 10)->Edit, "$00123456");
    EXPECT_EQ(sender->GetEditColor(), 0x123456u);
    EXPECT_NE(sender->GetBackgroundColor(), 0x123456u);

    auto *label = CreateRemoteLabel();
    TPropertyEditor::ShowFor(label);
    Enter(RowAt<TEEEEingang>(ekRemoteLabel, 3)->Edit, "#7");
    EXPECT_EQ(label->GetSource(), "#7");
}

TEST_F(ListingsTest, LedColourRowsFollowTheColourCount)
{
    TEEListing &l = Listing(ekLed);
    // What a listing shows before an instrument is bound to it: the first light colour alone.
    const std::vector<bool> one = {true,  false, false, false, false,
                                   false, false, false, false, false};
    EXPECT_EQ(LightRowsShown(l), one);
    ExpectStacked(l, "built");

    auto *led = CreateLed();
    auto *other = CreateLed();
    other->SetColorCount(3);
    TPropertyEditor::ShowFor(other);
    EXPECT_EQ(LightRowsShown(l), (std::vector<bool>{true, true, true, false, false, false, false,
                                                    false, false, false}));
    ExpectStacked(l, "shown with 3 colours");

    TPropertyEditor::ShowFor(led);
    EXPECT_EQ(LightRowsShown(l), one);
    ExpectStacked(l, "shown with 1 colour");

    auto *count = RowAt<TEEEIntFeld>(ekLed, 8);
    ASSERT_NE(count, nullptr);
    // Typed text and the count it must lead to. The sequence grows to the full ten, shrinks to
    // four, then tries both ends: 0 is raised to 1 and 12 lowered to 10. The rows have to follow
    // the corrected count, not the typed one.
    const struct
    {
        const char *typed;
        int32_t count;
    } counts[] = {{"10", 10}, {"4", 4}, {"0", 1}, {"12", 10}};
    for (const auto &c : counts) {
        Enter(count->Edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(led->GetColorCount(), c.count) << c.typed;
        std::vector<bool> expected;
        for (int k = 1; k <= 10; ++k)
            expected.push_back(k <= c.count);
        EXPECT_EQ(LightRowsShown(l), expected) << c.typed;
        ExpectStacked(l, c.typed);
    }

    // Each light-colour row reaches its own colour.
    Enter(RowAt<TEEEFarbe>(ekLed, 13)->Edit, "$00ABCDEF");
    // Row 13 is light colour 4, since 13 = 9 + 4. Colour 3 keeps its default, which shows that the
    // neighbouring row was not written.
    EXPECT_EQ(led->GetLightColor(4), 0xABCDEFu);
    EXPECT_EQ(led->GetLightColor(3), 0x00FFFFu);
    TPropertyEditor::ShowFor(other);
    // Row 11 is light colour 2. After the switch it shows the default of the other LED, padded to
    // eight digits.
    EXPECT_EQ(RowAt<TEEEFarbe>(ekLed, 11)->Edit->text(), "$000000FF");
}

} // namespace
