// The property listings of the six display and sending kinds: gauge, numeric display, remote
// label, text sender, push button and LED.
#include <QPalette>

#include <array>
#include <memory>

#include "editing/uPropertyEditor.h"
#include "instruments/uColors.h"
#include "instruments/uListings.h"
#include "instruments/uQXAnalogDisp.h"
#include "instruments/uQXButton.h"
#include "instruments/uQXNumericDisp.h"
#include "instruments/uQXRemoteLabel.h"
#include "instruments/uQXStringSend.h"
#include "instruments/uQXled.h"

namespace {

// The light blue of the rows that edit an instrument's channel.
constexpr TColor ChannelRowColor = 0xFEEDDC;

// The member pointers are taken from T, so one template serves all six kinds here as long as each
// has these eight accessors.
template <class T> void AddPositionAndSize(TEEListing &l)
{
    TEEEIntPaar::AddRow<T>(l, QStringLiteral("Position"), QStringLiteral("X ="),
                           QStringLiteral("Y ="), &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    TEEEIntPaar::AddRow<T>(l, QStringLiteral("Abmaße"), QStringLiteral("Breite"),
                           QStringLiteral("Höhe"), &T::GetWidth, &T::SetWidth, &T::GetHeight,
                           &T::SetHeight);
}

// Kept apart from AddFrame because not every kind offers a background colour: the button and the
// LED listings leave it out.
template <class T> void AddBackgroundColor(TEEListing &l)
{
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Hintergrundfarbe"), &T::GetBackgroundColor,
                         &T::SetBackgroundColor);
}

// Colour and width always come as a pair and close the settings part of a listing, just before the
// help text.
template <class T> void AddFrame(TEEListing &l)
{
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Rahmenfarbe"), &T::GetFrameColor, &T::SetFrameColor);
    TEEEIntFeld::AddRow<T>(l, QStringLiteral("Rahmenbreite"), &T::GetFrameWidth, &T::SetFrameWidth);
}

// The font is edited as one value through GetFont and SetFont. The gauge listing has no such row.
template <class T> void AddFont(TEEListing &l)
{
    TEEEFont::AddRow<T>(l, QStringLiteral("Schriftart"), &T::GetFont, &T::SetFont);
}

// The help text between two lines, closing the listing.
void AddHelp(TEEListing &l, int height, const QString &text)
{
    // The separator is drawn here, so a builder must not add its own Line directly before AddHelp,
    // or two lines would follow each other.
    TEEELinie::AddRow(l);
    TEEEBeschreibung::AddRow(l, height, text);
    TEEELinie::AddRow(l);
}

// Shorthand for the separator row that splits a listing into groups; rows appear in the order in
// which they are added.
void Line(TEEListing &l)
{
    TEEELinie::AddRow(l);
}

} // namespace

void BuildAnalogDispListing()
{
    using T = TQXAnalogDisp;
    // The listing is created under the kind constant, and the rows use T's accessors on the
    // instrument being edited, so the two must name the same kind.
    TEEListing &l = TPropertyEditor::CreateListing(ekAnalogDisp);
    TEEETitel::AddRow(l, QStringLiteral("Analoganzeige horizontal"));
    Line(l);
    // Such a row carries two properties: the text itself and the flag behind the check box
    // "Zeigen" that decides whether the text is shown.
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"),
                                   &T::GetDenom, &T::SetDenom, &T::GetShowName, &T::SetShowName);
    TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Einheit"), QStringLiteral("Zeigen"),
                                   &T::GetUnit, &T::SetUnit, &T::GetShowUnit, &T::SetShowUnit);
    Line(l);
    // The flag switches the scale's labels on or off; the decimals in the next row are a separate
    // property and keep their value either way.
    TEEEAuswahlFeld::AddRow<T>(l, QStringLiteral("Skalenbeschriftung"), QStringLiteral("Zeigen"),
                               &T::GetScaleLabeling, &T::SetScaleLabeling);
    TEEEIntFeld::AddRow<T>(l, QStringLiteral("Nachkommastellen"), &T::GetDecimals, &T::SetDecimals);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);
    // Minimum and maximum go through separate setters, so while the user edits the pair the
    // instrument can briefly hold one new and one old limit.
    TEEERealPaar::AddRow<T>(l, QStringLiteral("Skalenbereich"), QStringLiteral("Min"),
                            QStringLiteral("Max"), &T::GetMinScale, &T::SetMinScale,
                            &T::GetMaxScale, &T::SetMaxScale);
    Line(l);
    // The divisions are whole numbers and use the integer row, while the stroke thicknesses below
    // may be fractional and use the real one. In both rows the first value is for the main marks
    // and the second for the fine ones.
    TEEEIntDoppel::AddRow<T>(l, QStringLiteral("Teilung"), QStringLiteral("Feinteilung"),
                             &T::GetSpacing, &T::SetSpacing, &T::GetSubSpacing, &T::SetSubSpacing);
    TEEERealDoppel::AddRow<T>(l, QStringLiteral("Skalenstärke"), QStringLiteral("Fein"),
                              &T::GetThickness, &T::SetThickness, &T::GetSubThickness,
                              &T::SetSubThickness);
    Line(l);
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Zeigerfarbe"), &T::GetNeedleColor, &T::SetNeedleColor);
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Skalenfarbe"), &T::GetScaleColor, &T::SetScaleColor);
    AddBackgroundColor<T>(l);
    // The area behind the scale has a colour of its own, apart from the instrument's background in
    // the row above.
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Skalenhintergrund"), &T::GetScaleBackColor,
                         &T::SetScaleBackColor);
    AddFrame<T>(l);
    // The number is the height reserved for the help text; a longer text needs more.
    AddHelp(l, 140,
            QStringLiteral("Zeigt Zahlenwert, der sich aus der in Eingang definierten "
                           "Berechnungsvorschrift bestimmt, auf einer Analogskala an. "
                           "Eingangswerte müssen als Zahlenwert (\"F\") formatiert sein \r\n"
                           "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12;\" zur Darstellung des "
                           "Wertes \"12\" auf der Skala."));
}

void BuildNumericDispListing()
{
    using T = TQXNumericDisp;
    TEEListing &l = TPropertyEditor::CreateListing(ekNumericDisp);
    TEEETitel::AddRow(l, QStringLiteral("Numerische Digitalanzeige"));
    Line(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"),
                                   &T::GetDenom, &T::SetDenom, &T::GetShowName, &T::SetShowName);
    TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Einheit"), QStringLiteral("Zeigen"),
                                   &T::GetUnit, &T::SetUnit, &T::GetShowUnit, &T::SetShowUnit);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);
    // The number of decimals and the flag in the next row work together: the flag chooses whether
    // the decimals are fixed.
    TEEEIntFeld::AddRow<T>(l, QStringLiteral("Nachkommastellen"), &T::GetDecimals, &T::SetDecimals);
    // The check box gets an empty text because the row's caption already says what it switches.
    TEEEAuswahlFeld::AddRow<T>(l, QStringLiteral("Feste Kommastellen"), QString(),
                               &T::GetFixedDecimals, &T::SetFixedDecimals);
    Line(l);
    AddFont<T>(l);
    AddBackgroundColor<T>(l);
    AddFrame<T>(l);
    // The example in the text is worked through the formula: channel 5 receives 12,3, the input
    // adds 1, and the display shows 13,3.
    AddHelp(l, 140,
            QStringLiteral("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang "
                           "definierten Berechnungsvorschrift bestimmt. Eingangswerte müssen "
                           "als Zahlenwert (\"F\") formatiert sein \r\n"
                           "Bsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur Anzeige "
                           "\"13,3\""));
}

void BuildRemoteLabelListing()
{
    using T = TQXRemoteLabel;
    TEEListing &l = TPropertyEditor::CreateListing(ekRemoteLabel);
    TEEETitel::AddRow(l, QStringLiteral("Fernanzeige"));
    Line(l);
    // Name and input use the plain row classes without a check box, since this listing offers no
    // flags for showing them.
    TEEEZeichenfeld::AddRow<T>(l, QStringLiteral("Name"), &T::GetDenom, &T::SetDenom);
    TEEEEingang &input = TEEEEingang::AddRow<T>(l, &T::GetSource, &T::SetSource);
    // The channel row has the light blue of the other kinds' input rows.
    QPalette pal = input.palette();
    // The constant is in $BBGGRR order, so 0xFEEDDC means red 0xDC, green 0xED and blue 0xFE, a
    // light blue; read as RGB it would be a light orange. ToQColor does the swap.
    pal.setColor(QPalette::Window, ToQColor(ChannelRowColor));
    input.setPalette(pal);
    // Without this a child widget does not paint its Window colour, and the palette change above
    // would not be seen.
    input.setAutoFillBackground(true);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);
    AddFont<T>(l);
    AddBackgroundColor<T>(l);
    AddFrame<T>(l);
    // This kind takes text, not numbers, hence the command letter S in the example where the
    // numeric kinds have F.
    AddHelp(l, 100,
            QStringLiteral("Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang "
                           "definierten Kanal eingeht.\r\n"
                           "Bsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl "
                           "\"#5SEins;\""));
}

void BuildStringSendListing()
{
    using T = TQXStringSend;
    TEEListing &l = TPropertyEditor::CreateListing(ekStringSend);
    TEEETitel::AddRow(l, QStringLiteral("Zeichenausgabe"));
    Line(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"),
                                   &T::GetDenom, &T::SetDenom, &T::GetShowName, &T::SetShowName);
    // An output row instead of an input row, although it is bound to the same Source property: for
    // a sending kind, Source names the channel that is written to.
    TEEEAusgangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);
    AddFont<T>(l);
    AddBackgroundColor<T>(l);
    // The text field has its own colour, separate from the background of the instrument around it.
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Farbe Schriftfeld"), &T::GetEditColor,
                         &T::SetEditColor);
    AddFrame<T>(l);
    // The example shows how a command is put together: the channel "#5", the letter S, the typed
    // text and a closing semicolon.
    AddHelp(l, 120,
            QStringLiteral("Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in "
                           "Signalausgang angegebenen Kanal.\r\n"
                           "Bsp: Zeichenfolge \"Test12\" und Ausgang \"#5\" resultiert in "
                           "Ausgabe \"#5STest12;\""));
}

void BuildButtonListing()
{
    using T = TQXButton;
    TEEListing &l = TPropertyEditor::CreateListing(ekButton);
    TEEETitel::AddRow(l, QStringLiteral("Taster"));
    Line(l);
    // The button's flag accessors are named GetShowDenom and SetShowDenom, not GetShowName as in
    // the other kinds, so this row can't be copied over unchanged.
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"),
                                   &T::GetDenom, &T::SetDenom, &T::GetShowDenom, &T::SetShowDenom);
    TEEEAusgangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);
    // When on, the button sends 1 on pressing and 0 on release; when off, only the 1 on pressing,
    // as the help text below explains to the user.
    TEEEAuswahlFeld::AddRow<T>(l, QStringLiteral("Ein-Aus-Signal"), QStringLiteral("Aktiv"),
                               &T::GetDoubleNotify, &T::SetDoubleNotify);
    Line(l);
    // No background row follows the font here, unlike in the numeric display, the remote label and
    // the text sender.
    AddFont<T>(l);
    AddFrame<T>(l);
    AddHelp(l, 140,
            QStringLiteral("Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). "
                           "Im Modus \"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der "
                           "Wert 1 und beim Loslassen der Wert 0 gesendet.\r\n"
                           "Bsp: Mit Ausgang \"#5\" erzeugt ein Drücken den Befehl \"#5F1;\""));
}

void BuildLedListing()
{
    using T = TQXled;
    TEEListing &l = TPropertyEditor::CreateListing(ekLed);
    TEEETitel::AddRow(l, QStringLiteral("LED-Anzeige"));
    Line(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"),
                                   &T::GetDenom, &T::SetDenom, &T::GetShowName, &T::SetShowName);
    TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    Line(l);
    AddPositionAndSize<T>(l);
    Line(l);

    // The light-colour rows are made below the count row, which shows those in use; the count
    // row's accessors reach them through this table. The rows live as long as the listing.
    auto lightRows = std::make_shared<std::array<TEEEFarbe *, TQXled::MaxColors>>();
    // The table is captured by value as a shared pointer, so it outlives this function together
    // with the accessors that hold it. Its entries start null and are filled by the loop further
    // down, hence the check before use. With a count of 3, rows 1 to 3 are shown and the rest
    // hidden; Restack then closes the gaps.
    const auto showLightRows = [lightRows](int32_t count) {
        for (int32_t k = 1; k <= TQXled::MaxColors; ++k)
            if (TEEEFarbe *row = (*lightRows)[std::size_t(k - 1)])
                row->setVisible(k <= count);
        TPropertyEditor::Restack();
    };
    // Reading the count has a side effect: the getter also shows and hides the colour rows, so
    // they fit the LED whose values are being loaded, even if the one before had another count.
    TEEEIntFeld::AddRow<T>(
        l, QStringLiteral("Anzahl Farben"),
        [showLightRows](T &led) {
            const int32_t count = led.GetColorCount();
            showLightRows(count);
            return count;
        },
        [showLightRows](T &led, int32_t n) {
            led.SetColorCount(n);
            // The count is read back rather than taken from n, so the rows follow what the LED
            // actually stored.
            showLightRows(led.GetColorCount());
        });
    // The night colour belongs to input value 0 and is not entered in the table, so it stays
    // visible whatever the count.
    TEEEFarbe::AddRow<T>(l, QStringLiteral("Nachtfarbe (=0)"), &T::GetNightColor,
                         &T::SetNightColor);
    // All rows are made up front, up to MaxColors, and are later only shown or hidden. Colour k
    // sits at index k - 1 of the table.
    for (int32_t k = 1; k <= TQXled::MaxColors; ++k) {
        TEEEFarbe &row = TEEEFarbe::AddRow<T>(l, QStringLiteral("Leuchtfarbe (=%1)").arg(k),
                                              &T::GetLightColor, &T::SetLightColor);
        // Ties the shared accessor pair to colour k, the same number as in the caption and the
        // same input value that lights it.
        row.ColorIndex = k;
        (*lightRows)[std::size_t(k - 1)] = &row;
        // Leaves only the first light colour visible until the count row reads an LED for the
        // first time.
        if (k > 1)
            row.hide();
    }
    Line(l);
    AddFont<T>(l);
    AddFrame<T>(l);
    // The text names a maximum of 10 colours as plain words, so it has to be kept in step with
    // MaxColors by hand.
    AddHelp(l, 200,
            QStringLiteral("Einzelne LED. Die Anzahl der Leuchtfarben kann bis maximal 10 Farben "
                           "eingestellt werden. Jeder Farbe ist ein Index zugeordnet (0;1;2;3...) "
                           "über welchen sie über den Eingang angewählt werden kann. Ein "
                           "Eingangswert von 0 zeigt die Nachtfarbe, ein Wert von 1 die "
                           "Leuchtfarbe 1 usw.. Zwischenwerte werden aufgerundet. Die Anzeige "
                           "wird direkt übernommen und sollte daher nicht übertrieben oft "
                           "aktualisiert werden."));
    // The hidden colour rows take no room from the start.
    l.RestackRows();
}
