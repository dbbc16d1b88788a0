// The property listings of the recording kinds: the time chart, the four-curve time chart and
// the file recorder.
#include <QCheckBox>
#include <QLabel>

#include <algorithm>

#include "editing/limit_rows.h"
#include "editing/listings.h"
#include "editing/property_editor.h"
#include "instruments/file_recorder.h"
#include "instruments/multi_time_chart.h"
#include "instruments/time_chart.h"

namespace {

// Position and size, the same two rows in every kind.
template <class T> void addPlacementRows(PropertyListing &l)
{
    // Accessors go in getter and setter pairs, in the order of the captions: left belongs to "X
    // =", top to "Y =". Captions are plain text, so swapping two pairs would put the wrong
    // coordinate behind a caption without any complaint.
    IntRangeRow::addRow<T>(l, "Position", "X =", "Y =", &T::getLeft, &T::setLeft, &T::getTop,
                           &T::setTop);
    // showTakenValues() is chained to the reference that addRow returns, so it acts on the size
    // row alone; the position row above does without it.
    IntRangeRow::addRow<T>(l, "Abmaße", "Breite", "Höhe", &T::getWidth, &T::setWidth, &T::getHeight,
                           &T::setHeight)
        .showTakenValues();
}

// Sampling period, time and value window and axis divisions, shared by both charts.
template <class T> void addChartAxisRows(PropertyListing &l)
{
    // The period is in seconds, as the caption says. It stands apart from the time window below,
    // which sets what the X axis shows and not how often a value is taken.
    RealRow::addRow<T>(l, "Abtastperiode/Sek", &T::getSamplePeriod, &T::setSamplePeriod);
    SeparatorRow::addRow(l);
    RealRangeRow::addRow<T>(l, "Zeitskala X", "Min", "Max", &T::getTimeMin, &T::setTimeMin,
                            &T::getTimeMax, &T::setTimeMax);
    RealRangeRow::addRow<T>(l, "Werteskala Y", "Min", "Max", &T::getValueMin, &T::setValueMin,
                            &T::getValueMax, &T::setValueMax);
    SeparatorRow::addRow(l);
    // Divisions are whole numbers, so they use the integer row, while the two windows above take
    // fractions.
    IntRangeRow::addRow<T>(l, "Skalenteilung", "Zeit X", "Wert Y", &T::getTimeDivisions,
                           &T::setTimeDivisions, &T::getValueDivisions, &T::setValueDivisions);
    SeparatorRow::addRow(l);
    // This adds two rows for four limits and needs getLimit and setLimit in T, so a further chart
    // kind using this helper must offer that pair as well.
    addLimitRows<T>(l);
    SeparatorRow::addRow(l);
    ColorRow::addRow<T>(l, "Hintergrundfarbe", &T::getBackgroundColor, &T::setBackgroundColor);
    // The helper ends without a separator. Both callers add their curve and frame colours directly
    // after it, and these join the two background colours in one block.
    ColorRow::addRow<T>(l, "Kurvenhintergrund", &T::getPlotBackColor, &T::setPlotBackColor);
}

// A row's caption replaced after the row class set its own; the label still shows in full.
void recaption(QLabel *label, const QString &text)
{
    // The text has to be set before the size is asked for, because sizeHint() is worked out from
    // the current text.
    label->setText(text);
    // The label may grow but not shrink: at a width of 120, a hint of 90 leaves 120 and a hint of
    // 150 gives 150. The height stays as the row class set it.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

// A second overload is needed because QLabel and QCheckBox share no base class with setText(). The
// size hint here also covers the check mark's box, not just the text.
void recaption(QCheckBox *box, const QString &text)
{
    box->setText(text);
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
}

} // namespace

// Fills the listing that createListing hands out for this kind. Each call adds to the same
// listing, so the order of the calls is the order of the rows, and the accessors are only stored
// here for use on an instrument later.
void buildTimeChartListing()
{
    using T = TimeChart;
    PropertyListing &l = PropertyEditor::createListing(KindTimeChart);
    HeadingRow::addRow(l, "Zeitdiagramm");
    SeparatorRow::addRow(l);
    TextWithCheckRow::addRow<T>(l, "Name", "Zeigen", &T::getName, &T::setName, &T::getShowName,
                                &T::setShowName);
    // No caption is passed: the row class brings its own for the input formula. The second
    // accessor pair serves the check box, which decides whether the source is shown.
    FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                   &T::setShowSource);
    TextWithCheckRow::addRow<T>(l, "Einheit", "Zeigen", &T::getUnit, &T::setUnit, &T::getShowUnit,
                                &T::setShowUnit);
    SeparatorRow::addRow(l);
    addPlacementRows<T>(l);
    SeparatorRow::addRow(l);
    addChartAxisRows<T>(l);
    ColorRow::addRow<T>(l, "Farbe Messkurve", &T::getCurveColor, &T::setCurveColor);
    ColorRow::addRow<T>(l, "Rahmenfarbe", &T::getFrameColor, &T::setFrameColor);
    IntegerRow::addRow<T>(l, "Rahmenbreite", &T::getFrameWidth, &T::setFrameWidth);
    SeparatorRow::addRow(l);
    // The number is the height given to the help text. It is not derived from the text, so a
    // longer text needs a new look at it.
    HelpTextRow::addRow(
        l, 180,
        "Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
        "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
        "\"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist keine Aktualisierung "
        "über den Eingang in gleichem Maße erforderlich.\r\n"
        "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"");
    SeparatorRow::addRow(l);
}

// Differs from the single chart in its inputs and curve colours, which are made in loops over the
// curves 1 to 4. The name, unit, placement and axis rows use the same calls as there.
void buildMultiTimeChartListing()
{
    using T = MultiTimeChart;
    PropertyListing &l = PropertyEditor::createListing(KindMultiTimeChart);
    HeadingRow::addRow(l, "Mehrfach-Zeitdiagramm");
    SeparatorRow::addRow(l);
    TextWithCheckRow::addRow<T>(l, "Name", "Zeigen", &T::getName, &T::setName, &T::getShowName,
                                &T::setShowName);
    // The lambdas capture k by value because the row keeps them after the loop has ended; a
    // reference would dangle. The getter spells out its return type so that it hands on the
    // reference from getCurveSource instead of a copy of the string.
    for (int k = 1; k <= 4; ++k) {
        // Curve 1's input is the instrument's own Source (getCurveSource(1) reads it).
        FormulaWithCheckRow &row = FormulaWithCheckRow::addRow<T>(
            l, [k](T &o) -> const std::string & { return o.getCurveSource(k); },
            [k](T &o, const std::string &s) { o.setCurveSource(k, s); },
            [k](T &o) { return o.getCurveActive(k); },
            [k](T &o, bool b) { o.setCurveActive(k, b); });
        // Four rows with the row class's own caption could not be told apart, so each gets its
        // number, from "Eingang Kanal 1" to "Eingang Kanal 4".
        recaption(row.m_label, QStringLiteral("Eingang Kanal %1").arg(k));
        // The check box is bound to getCurveActive here and switches the curve, not the display of
        // its source, hence the different text.
        recaption(row.m_checkBox, QStringLiteral("Aktiv"));
    }
    TextWithCheckRow::addRow<T>(l, "Einheit", "Zeigen", &T::getUnit, &T::setUnit, &T::getShowUnit,
                                &T::setShowUnit);
    SeparatorRow::addRow(l);
    addPlacementRows<T>(l);
    SeparatorRow::addRow(l);
    addChartAxisRows<T>(l);
    for (int k = 1; k <= 4; ++k) {
        // One accessor pair for all four: the row hands its m_colorIndex (the curve) to it.
        ColorRow &row = ColorRow::addRow<T>(l, QStringLiteral("Farbe Messkurve %1").arg(k),
                                            &T::getCurveColor, &T::setCurveColor);
        // The index must be set on each row, since the rows are otherwise built alike and would
        // all address the same curve. It counts from 1, like the k of the input rows.
        row.m_colorIndex = k;
    }
    ColorRow::addRow<T>(l, "Rahmenfarbe", &T::getFrameColor, &T::setFrameColor);
    IntegerRow::addRow<T>(l, "Rahmenbreite", &T::getFrameWidth, &T::setFrameWidth);
    SeparatorRow::addRow(l);
    HelpTextRow::addRow(
        l, 160,
        "Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich aus "
        "der jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
        "\"Abtastperiode\" (in Sekunden).\r\n"
        "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"");
    SeparatorRow::addRow(l);
}

// The recorder has a source and a place but no unit, limit or colour rows; the rest of its listing
// describes the file it writes.
void buildFileRecorderListing()
{
    using T = FileRecorder;
    PropertyListing &l = PropertyEditor::createListing(KindFileRecorder);
    HeadingRow::addRow(l, "Dateirekorder");
    SeparatorRow::addRow(l);
    TextWithCheckRow::addRow<T>(l, "Name", "Zeigen", &T::getName, &T::setName, &T::getShowName,
                                &T::setShowName);
    FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSource, &T::getShowSource,
                                   &T::setShowSource);
    SeparatorRow::addRow(l);
    addPlacementRows<T>(l);
    SeparatorRow::addRow(l);
    FileNameRow::addRow<T>(l, "Dateiname", &T::getFileName, &T::setFileName);
    SeparatorRow::addRow(l);
    // Three independent switches, each with its own accessor pair, so any combination of number,
    // time stamp and date can be chosen.
    CheckBoxRow::addRow<T>(l, "Nummerierung", "Aufzeichnen", &T::getOrdinal, &T::setOrdinal);
    CheckBoxRow::addRow<T>(l, "Zeitstempel", "Aufzeichnen", &T::getTimeStamp, &T::setTimeStamp);
    CheckBoxRow::addRow<T>(l, "Datum/Uhrzeit", "Aufzeichnen", &T::getDateAndTime,
                           &T::setDateAndTime);
    SeparatorRow::addRow(l);
    CheckBoxRow::addRow<T>(l, "Dateiformat", "csv-kompatibel", &T::getCsvFile, &T::setCsvFile);
    CheckBoxRow::addRow<T>(l, "Tagesdateien", "Neue Datei um 0 Uhr", &T::getDailyFiles,
                           &T::setDailyFiles);
    SeparatorRow::addRow(l);
    // The text tells users when the file is overwritten and when values are appended. It is fixed
    // prose, so a change to that behaviour in FileRecorder has to be carried over here.
    HelpTextRow::addRow(
        l, 220,
        "Schreibt eingehende numerische Werte in Datei. Optional können die Werte "
        "durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. "
        "Nach dem Öffnen des Projekts und nach \"Werte löschen\" wird die Datei "
        "überschrieben. Ansonsten werden bei mehrmaligem Verbinden die Werte jeweils "
        "angehängt.\r\n"
        "Die Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim Öffnen der Datei mit "
        "Tabellenkalkulationen.");
    SeparatorRow::addRow(l);
}
