// The property listings of the display and sending kinds: gauge, numeric display, remote label,
// text sender, push button, LED and set-point.
#include <QLineEdit>
#include <QPalette>

#include <array>
#include <memory>

#include "editing/limit_rows.h"
#include "editing/listings.h"
#include "editing/property_editor.h"
#include "instruments/analog_gauge.h"
#include "instruments/colors.h"
#include "instruments/led.h"
#include "instruments/numeric_display.h"
#include "instruments/push_button.h"
#include "instruments/remote_label.h"
#include "instruments/set_point.h"
#include "instruments/text_sender.h"

namespace {

// The light blue of the rows that edit an instrument's channel.
constexpr BgrColor ChannelRowColor = 0xFEEDDC;

// Used by all the listings below, so each of their kinds must offer the four integer accessor
// pairs for left, top, width and height.
template <class T> void addPositionAndSize(PropertyListing &l)
{
    IntRangeRow::addRow<T>(l, QStringLiteral("Position"), QStringLiteral("X ="),
                           QStringLiteral("Y ="), &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    // Only this row gets showTakenValues(), through the reference addRow returns. A row inserted
    // between the two calls would take the setting over from the size row.
    IntRangeRow::addRow<T>(l, QStringLiteral("Abmaße"), QStringLiteral("Breite"),
                           QStringLiteral("Höhe"), &T::getWidth, &T::setWidth, &T::getHeight,
                           &T::setHeight)
        .showTakenValues();
}

// Kept apart from addFrame because the button and LED listings have frame rows but no background
// colour row.
template <class T> void addBackgroundColor(PropertyListing &l)
{
    ColorRow::addRow<T>(l, QStringLiteral("Hintergrundfarbe"), &T::getBackgroundColor,
                        &T::setBackgroundColor);
}

// Colour first, then width. The listings below call this last before addHelp, so the frame closes
// the block of appearance rows.
template <class T> void addFrame(PropertyListing &l)
{
    ColorRow::addRow<T>(l, QStringLiteral("Rahmenfarbe"), &T::getFrameColor, &T::setFrameColor);
    IntegerRow::addRow<T>(l, QStringLiteral("Rahmenbreite"), &T::getFrameWidth, &T::setFrameWidth);
}

// The font travels as one FontDescription holding name, size, colour and style, so a single row
// covers the text colour too. T needs fontDescription and setFontDescription; the gauge is the one
// listing below that does not use this helper.
template <class T> void addFont(PropertyListing &l)
{
    FontRow::addRow<T>(l, QStringLiteral("Schriftart"), &T::fontDescription,
                       &T::setFontDescription);
}

// The help text between two lines, closing the listing.
void addHelp(PropertyListing &l, int height, const QString &text)
{
    // The leading separator is drawn here, so a caller must not put a line() before addHelp or two
    // lines would follow each other.
    SeparatorRow::addRow(l);
    HelpTextRow::addRow(l, height, text);
    SeparatorRow::addRow(l);
}

// The period at which a sending instrument repeats its frame; 0 switches it off.
template <class T> void addRepeat(PropertyListing &l)
{
    // The row is kept as a reference because the unit and the tool tip can only be added once it
    // exists. The text sender, button and set-point listings share it.
    IntegerRow &row = IntegerRow::addRow<T>(l, QStringLiteral("Wiederholen alle"),
                                            &T::getRepeatPeriod, &T::setRepeatPeriod);
    row.setUnit(QStringLiteral("ms"));
    // The tool tip sits on the edit field, not on the whole row, so it appears when the mouse
    // rests on the place where the number is typed.
    row.m_edit->setToolTip(QStringLiteral("0 = aus"));
}

// Shorthand that keeps the long listings readable; the blocks between two calls are the groups the
// user sees.
void line(PropertyListing &l)
{
    SeparatorRow::addRow(l);
}

} // namespace

// Binds the gauge's accessors to rows in the order shown. Nothing is read from a gauge here: the
// listing belongs to the kind, and the accessors take the instrument as an argument when the rows
// are used.
void buildAnalogGaugeListing()
{
    using T = AnalogGauge;
    PropertyListing &l = PropertyEditor::createListing(KindAnalogGauge);
    HeadingRow::addRow(l, QStringLiteral("Analoganzeige horizontal"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                   &T::setShowSource);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Einheit"), QStringLiteral("Zeigen"), &T::getUnit,
                                &T::setUnit, &T::getShowUnit, &T::setShowUnit);
    line(l);
    CheckBoxRow::addRow<T>(l, QStringLiteral("Skalenbeschriftung"), QStringLiteral("Zeigen"),
                           &T::getScaleLabeling, &T::setScaleLabeling);
    IntegerRow::addRow<T>(l, QStringLiteral("Nachkommastellen"), &T::getDecimals, &T::setDecimals);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    // Fractional bounds of the scale under one common caption, Min before Max. The limits further
    // down are separate values with their own accessors, so changing the scale here does not go
    // through them.
    RealRangeRow::addRow<T>(l, QStringLiteral("Skalenbereich"), QStringLiteral("Min"),
                            QStringLiteral("Max"), &T::getMinScale, &T::setMinScale,
                            &T::getMaxScale, &T::setMaxScale);
    line(l);
    // A pair row has a caption for each of its two fields and none in common, unlike the range
    // rows. The main division comes first and the fine one second, and the thickness row below
    // keeps the same order.
    IntPairRow::addRow<T>(l, QStringLiteral("Teilung"), QStringLiteral("Feinteilung"),
                          &T::getSpacing, &T::setSpacing, &T::getSubSpacing, &T::setSubSpacing);
    RealPairRow::addRow<T>(l, QStringLiteral("Skalenstärke"), QStringLiteral("Fein"),
                           &T::getThickness, &T::setThickness, &T::getSubThickness,
                           &T::setSubThickness);
    line(l);
    addLimitRows<T>(l);
    line(l);
    ColorRow::addRow<T>(l, QStringLiteral("Zeigerfarbe"), &T::getNeedleColor, &T::setNeedleColor);
    ColorRow::addRow<T>(l, QStringLiteral("Skalenfarbe"), &T::getScaleColor, &T::setScaleColor);
    // Two different backgrounds are set here: this one for the instrument and "Skalenhintergrund"
    // for the scale, each with its own accessor pair.
    addBackgroundColor<T>(l);
    ColorRow::addRow<T>(l, QStringLiteral("Skalenhintergrund"), &T::getScaleBackColor,
                        &T::setScaleBackColor);
    addFrame<T>(l);
    addHelp(l, 140,
            QStringLiteral("Zeigt Zahlenwert, der sich aus der in Eingang definierten "
                           "Berechnungsvorschrift bestimmt, auf einer Analogskala an. "
                           "Eingangswerte müssen als Zahlenwert (\"F\") formatiert sein \r\n"
                           "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12;\" zur Darstellung des "
                           "Wertes \"12\" auf der Skala."));
}

// Follows the gauge's listing for name, source and unit, but replaces the scale and needle rows
// with decimals and a font.
void buildNumericDisplayListing()
{
    using T = NumericDisplay;
    PropertyListing &l = PropertyEditor::createListing(KindNumericDisplay);
    HeadingRow::addRow(l, QStringLiteral("Numerische Digitalanzeige"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                   &T::setShowSource);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Einheit"), QStringLiteral("Zeigen"), &T::getUnit,
                                &T::setUnit, &T::getShowUnit, &T::setShowUnit);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    IntegerRow::addRow<T>(l, QStringLiteral("Nachkommastellen"), &T::getDecimals, &T::setDecimals);
    // The check box has no text of its own because the caption on the left already names the
    // option.
    CheckBoxRow::addRow<T>(l, QStringLiteral("Feste Kommastellen"), QString(), &T::getFixedDecimals,
                           &T::setFixedDecimals);
    line(l);
    addLimitRows<T>(l);
    line(l);
    addFont<T>(l);
    addBackgroundColor<T>(l);
    addFrame<T>(l);
    // The example computes with the input: the formula "#5+1" and the command "#5F12,3;" give 12,3
    // + 1 = 13,3. The F marks the value as a number.
    addHelp(l, 140,
            QStringLiteral("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang "
                           "definierten Berechnungsvorschrift bestimmt. Eingangswerte müssen "
                           "als Zahlenwert (\"F\") formatiert sein \r\n"
                           "Bsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur Anzeige "
                           "\"13,3\""));
}

// Unlike the other kinds, the label's name and input rows have no "Zeigen" check box, so the plain
// row classes without a second accessor pair are used.
void buildRemoteLabelListing()
{
    using T = RemoteLabel;
    PropertyListing &l = PropertyEditor::createListing(KindRemoteLabel);
    HeadingRow::addRow(l, QStringLiteral("Fernanzeige"));
    line(l);
    TextRow::addRow<T>(l, QStringLiteral("Name"), &T::getName, &T::setName);
    // The returned reference is kept because the row's colour is changed below, after it has been
    // added to the listing.
    FormulaRow &input = FormulaRow::addRow<T>(l, &T::getSource, &T::setSource);
    // The channel row has the light blue of the other kinds' input rows.
    QPalette pal = input.palette();
    // BgrColor keeps blue in the high byte, so 0xFEEDDC means blue 254, green 237 and red 220.
    // toQColor puts the parts in Qt's order; read as RGB, the same number would give a pale
    // orange.
    pal.setColor(QPalette::Window, toQColor(ChannelRowColor));
    input.setPalette(pal);
    // Needed for the colour to be seen: a plain child widget does not fill its background by
    // itself, so the palette alone would change nothing visible.
    input.setAutoFillBackground(true);
    TextRow::addRow<T>(l, QStringLiteral("Platzhalter"), &T::getEmptyText, &T::setEmptyText);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    addFont<T>(l);
    addBackgroundColor<T>(l);
    addFrame<T>(l);
    // The S in the command marks a character string, in contrast to the F of the numeric kinds:
    // "#5SEins;" brings the text "Eins" to channel 5.
    addHelp(l, 100,
            QStringLiteral("Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang "
                           "definierten Kanal eingeht.\r\n"
                           "Bsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl "
                           "\"#5SEins;\""));
}

// The sender uses the same getSource and setSource names as the displays, but here they hold the
// channel written to. That is why an output channel row stands in the place of the formula row.
void buildTextSenderListing()
{
    using T = TextSender;
    PropertyListing &l = PropertyEditor::createListing(KindTextSender);
    HeadingRow::addRow(l, QStringLiteral("Zeichenausgabe"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    OutputChannelRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                &T::setShowSource);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    addRepeat<T>(l);
    line(l);
    addFont<T>(l);
    addBackgroundColor<T>(l);
    // The colour of the text field is separate from the instrument's background one row above, so
    // the two can differ.
    ColorRow::addRow<T>(l, QStringLiteral("Farbe Schriftfeld"), &T::getEditColor, &T::setEditColor);
    addFrame<T>(l);
    // The example shows how the command is put together: channel "#5", the letter S, the text
    // "Test12" and a closing semicolon give "#5STest12;".
    addHelp(l, 120,
            QStringLiteral("Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in "
                           "Signalausgang angegebenen Kanal.\r\n"
                           "Bsp: Zeichenfolge \"Test12\" und Ausgang \"#5\" resultiert in "
                           "Ausgabe \"#5STest12;\""));
}

// An output kind like the text sender, with one switch for the on-off signal and the shared repeat
// period. It has font and frame rows but no background colour.
void buildButtonListing()
{
    using T = PushButton;
    PropertyListing &l = PropertyEditor::createListing(KindPushButton);
    HeadingRow::addRow(l, QStringLiteral("Taster"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    OutputChannelRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                &T::setShowSource);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    // According to the help text, the switch decides what a press sends: off, a press sends 1; on,
    // it sends 1 when pressed and 0 when released.
    CheckBoxRow::addRow<T>(l, QStringLiteral("Ein-Aus-Signal"), QStringLiteral("Aktiv"),
                           &T::getDoubleNotify, &T::setDoubleNotify);
    addRepeat<T>(l);
    line(l);
    addFont<T>(l);
    addFrame<T>(l);
    addHelp(l, 140,
            QStringLiteral("Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). "
                           "Im Modus \"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der "
                           "Wert 1 und beim Loslassen der Wert 0 gesendet.\r\n"
                           "Bsp: Mit Ausgang \"#5\" erzeugt ein Drücken den Befehl \"#5F1;\""));
}

// The only listing here whose visible rows depend on the instrument. All light-colour rows are
// created once, and the count row then shows or hides them, so no row is made or deleted while
// instruments are being edited.
void buildLedListing()
{
    using T = Led;
    PropertyListing &l = PropertyEditor::createListing(KindLed);
    HeadingRow::addRow(l, QStringLiteral("LED-Anzeige"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                   &T::setShowSource);
    line(l);
    addPositionAndSize<T>(l);
    line(l);

    // The light-colour rows are made below the count row, which shows those in use; the count
    // row's accessors reach them through this table. The rows live as long as the listing.
    auto lightRows = std::make_shared<std::array<ColorRow *, Led::MaxColors>>();
    // The lambda holds the table through a shared pointer, copied into both accessors below, so
    // the table outlives this function. Its entries start as null and are filled in the later
    // loop, which is why each is tested before use.
    const auto showLightRows = [lightRows](int32_t count) {
        // Colours count from 1 and the array from 0, hence the k - 1. With a count of 3, rows 1 to
        // 3 are shown and those from 4 on are hidden.
        for (int32_t k = 1; k <= Led::MaxColors; ++k)
            if (ColorRow *row = (*lightRows)[std::size_t(k - 1)])
                row->setVisible(k <= count);
        // Has to come after the visibility changes, so that the rows are stacked by their new
        // state and hidden ones leave no gap.
        PropertyEditor::restack();
    };
    // Lambdas take the place of member pointers here because both reading and writing the count
    // must also update the colour rows.
    IntegerRow::addRow<T>(
        l, QStringLiteral("Anzahl Farben"),
        [showLightRows](T &led) {
            // Reading has a side effect on purpose: when the row fetches the count of an LED, the
            // colour rows are adjusted to that LED. Without it they would keep the state of the
            // one shown before.
            const int32_t count = led.getColorCount();
            showLightRows(count);
            return count;
        },
        [showLightRows](T &led, int32_t n) {
            // The count is read back after setting instead of using n, so the visible rows agree
            // with what the LED holds even if it took a different number.
            led.setColorCount(n);
            showLightRows(led.getColorCount());
        });
    // The night colour belongs to input value 0 and is not in the table, so the count does not
    // affect it and its row stays visible.
    ColorRow::addRow<T>(l, QStringLiteral("Nachtfarbe (=0)"), &T::getNightColor, &T::setNightColor);
    // Runs to Led::MaxColors, not to the count of some LED, because the listing serves all LEDs.
    // The captions carry the input value that selects the colour, from "Leuchtfarbe (=1)" upwards.
    for (int32_t k = 1; k <= Led::MaxColors; ++k) {
        ColorRow &row = ColorRow::addRow<T>(l, QStringLiteral("Leuchtfarbe (=%1)").arg(k),
                                            &T::getLightColor, &T::setLightColor);
        // All these rows share one accessor pair, and the index tells it which light colour is
        // meant. It is the 1-based k, while the table one line below uses k - 1.
        row.m_colorIndex = k;
        (*lightRows)[std::size_t(k - 1)] = &row;
        // Until an LED's count is read, only the first light colour is visible, the same state as
        // a count of 1.
        if (k > 1)
            row.hide();
    }
    line(l);
    addFont<T>(l);
    addFrame<T>(l);
    // The limit of 10 colours is written out in the text and not taken from Led::MaxColors, so the
    // two have to be changed together. Since values in between are rounded up, an input of 1.2
    // selects light colour 2.
    addHelp(l, 200,
            QStringLiteral("Einzelne LED. Die Anzahl der Leuchtfarben kann bis maximal 10 Farben "
                           "eingestellt werden. Jeder Farbe ist ein Index zugeordnet (0;1;2;3...) "
                           "über welchen sie über den Eingang angewählt werden kann. Ein "
                           "Eingangswert von 0 zeigt die Nachtfarbe, ein Wert von 1 die "
                           "Leuchtfarbe 1 usw.. Zwischenwerte werden aufgerundet. Die Anzeige "
                           "wird direkt übernommen und sollte daher nicht übertrieben oft "
                           "aktualisiert werden."));
    // The hidden colour rows take no room from the start.
    l.restackRows();
}

// Combines both directions: an output channel for the value sent and an input formula for the
// value reported back, with the rows for watching the difference between them.
void buildSetPointListing()
{
    using T = SetPoint;
    PropertyListing &l = PropertyEditor::createListing(KindSetPoint);
    HeadingRow::addRow(l, QStringLiteral("Sollwert"));
    line(l);
    TextWithCheckRow::addRow<T>(l, QStringLiteral("Name"), QStringLiteral("Zeigen"), &T::getName,
                                &T::setName, &T::getShowName, &T::setShowName);
    OutputChannelRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                &T::setShowSource);
    line(l);
    addPositionAndSize<T>(l);
    line(l);
    // The row gets only texts and no numbers, so their order ties them to the value of getLook. A
    // new look has to be entered at the place that matches its value in SetPoint.
    ChoiceRow::addRow<T>(l, QStringLiteral("Darstellung"),
                         {QStringLiteral("Zahlenfeld"), QStringLiteral("Schieberegler"),
                          QStringLiteral("Drehknopf")},
                         &T::getLook, &T::setLook);
    // Minimum, maximum and step work together: by the help text, a value is held between the first
    // two and rounded to the third before it is sent.
    RealRow::addRow<T>(l, QStringLiteral("Minimum"), &T::getMinimum, &T::setMinimum);
    RealRow::addRow<T>(l, QStringLiteral("Maximum"), &T::getMaximum, &T::setMaximum);
    RealRow::addRow<T>(l, QStringLiteral("Schrittweite"), &T::getStep, &T::setStep);
    IntegerRow::addRow<T>(l, QStringLiteral("Nachkommastellen"), &T::getDecimals, &T::setDecimals);
    TextRow::addRow<T>(l, QStringLiteral("Einheit"), &T::getUnit, &T::setUnit);
    line(l);
    // getSource already stands for the output here, so the value coming back has its own accessor
    // pair. A text row is used because it accepts a caption, which the formula row's addRow does
    // not.
    TextRow &readBack = TextRow::addRow<T>(l, QStringLiteral("Rückmeldung"), &T::getReadBackSource,
                                           &T::setReadBackSource);
    // An input formula: the light blue of the other kinds' channel rows.
    QPalette pal = readBack.palette();
    // palette() gives a read-only reference, so a copy is changed and set back. Only the Window
    // role, the row's own background, is replaced; the other colours stay as they were.
    pal.setColor(QPalette::Window, toQColor(ChannelRowColor));
    readBack.setPalette(pal);
    readBack.setAutoFillBackground(true);
    // Tolerance and delay form one condition. With a set-point of 12.5 and a tolerance of 0.5, a
    // read-back of 13.2 is off by 0.7 and leads to the warning colour only if that lasts longer
    // than the given milliseconds.
    RealRow::addRow<T>(l, QStringLiteral("Toleranz"), &T::getTolerance, &T::setTolerance);
    IntegerRow::addRow<T>(l, QStringLiteral("Warnung nach ms"), &T::getWarnDelay, &T::setWarnDelay);
    line(l);
    addRepeat<T>(l);
    line(l);
    addFont<T>(l);
    addBackgroundColor<T>(l);
    ColorRow::addRow<T>(l, QStringLiteral("Farbe Rückmeldung"), &T::getReadBackColor,
                        &T::setReadBackColor);
    // By the help text, this colour is used for the set-point while the device deviates; the
    // read-back has its own colour in the row above.
    ColorRow::addRow<T>(l, QStringLiteral("Farbe Warnung"), &T::getWarnColor, &T::setWarnColor);
    addFrame<T>(l);
    // In the example the value is written 12,5 for the user, but the command "#5F12.5;" carries a
    // decimal point.
    addHelp(l, 200,
            QStringLiteral("Sendet den eingestellten Wert als Zahlenwert (\"F\") an den in "
                           "Signalausgang angegebenen Kanal: mit der Eingabetaste, beim "
                           "Verlassen des Feldes, beim Loslassen von Schieberegler oder "
                           "Drehknopf und bei jedem Schritt. Der Wert wird auf Minimum und "
                           "Maximum begrenzt und auf die Schrittweite gerundet. Die Rückmeldung "
                           "zeigt den Wert des Geräts; weicht sie länger als angegeben um mehr "
                           "als die Toleranz ab, erscheint der Sollwert in der Warnfarbe.\r\n"
                           "Bsp: Mit Ausgang \"#5\" und dem Wert 12,5 wird \"#5F12.5;\" "
                           "gesendet."));
}
