// The property listings of the recording kinds: the time chart, the four-curve time chart and
// the file recorder.
#include <QCheckBox>
#include <QLabel>

#include <algorithm>

#include "editing/uPropertyEditor.h"
#include "instruments/uListings.h"
#include "instruments/uQXFileRec.h"
#include "instruments/uQXMultiTimeChart.h"
#include "instruments/uQXTimeChart.h"

namespace {

// Position and size, the same two rows in every kind.
template <class T> void AddPlacementRows(TEEListing &l)
{
    // The accessors are bound as member pointers of T, so a kind that lacks one of them fails to
    // compile here.
    TEEEIntPaar::AddRow<T>(l, "Position", "X =", "Y =", &T::GetLeft, &T::SetLeft, &T::GetTop,
                           &T::SetTop);
    TEEEIntPaar::AddRow<T>(l, "Abmaße", "Breite", "Höhe", &T::GetWidth, &T::SetWidth, &T::GetHeight,
                           &T::SetHeight);
}

// Sampling period, time and value window and axis divisions, shared by both charts.
template <class T> void AddChartAxisRows(TEEListing &l)
{
    // The period is edited in seconds, as the caption says, while the two divisions below are
    // whole numbers and therefore use an integer pair.
    TEEERealFeld::AddRow<T>(l, "Abtastperiode/Sek", &T::GetSamplePeriod, &T::SetSamplePeriod);
    TEEELinie::AddRow(l);
    TEEERealPaar::AddRow<T>(l, "Zeitskala X", "Min", "Max", &T::GetTimeMin, &T::SetTimeMin,
                            &T::GetTimeMax, &T::SetTimeMax);
    TEEERealPaar::AddRow<T>(l, "Werteskala Y", "Min", "Max", &T::GetValueMin, &T::SetValueMin,
                            &T::GetValueMax, &T::SetValueMax);
    TEEELinie::AddRow(l);
    TEEEIntPaar::AddRow<T>(l, "Skalenteilung", "Zeit X", "Wert Y", &T::GetTimeDivisions,
                           &T::SetTimeDivisions, &T::GetValueDivisions, &T::SetValueDivisions);
    TEEELinie::AddRow(l);
    // Two separate colours: the first is the instrument's background, the second the area behind
    // the curves.
    TEEEFarbe::AddRow<T>(l, "Hintergrundfarbe", &T::GetBackgroundColor, &T::SetBackgroundColor);
    TEEEFarbe::AddRow<T>(l, "Kurvenhintergrund", &T::GetPlotBackColor, &T::SetPlotBackColor);
}

// A row's caption replaced after the row class set its own; the label still shows in full.
void Recaption(QLabel *label, const QString &text)
{
    // The text must be set before the resize, because sizeHint measures the current text.
    label->setText(text);
    // The width only grows: a label 80 wide whose new text needs 110 becomes 110, while one that
    // needs 60 stays at 80. The height is left as the row class set it.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

// The same rule for a check box, whose size hint also counts the box itself.
void Recaption(QCheckBox *box, const QString &text)
{
    box->setText(text);
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
}

} // namespace

void BuildTimeChartListing()
{
    using T = TQXTimeChart;
    // The kind constant and T must name the same instrument, since every row below calls T's
    // accessors on the instrument being edited.
    TEEListing &l = TPropertyEditor::CreateListing(ekTimeChart);
    TEEETitel::AddRow(l, "Zeitdiagramm");
    TEEELinie::AddRow(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, "Name", "Zeigen", &T::GetDenom, &T::SetDenom, &T::GetShowName,
                                   &T::SetShowName);
    // Takes no caption argument, unlike the rows around it, because the row class sets its own;
    // the four-curve chart has to replace that caption afterwards.
    TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    TEEEZeichenUAuswahl::AddRow<T>(l, "Einheit", "Zeigen", &T::GetUnit, &T::SetUnit,
                                   &T::GetShowUnit, &T::SetShowUnit);
    TEEELinie::AddRow(l);
    AddPlacementRows<T>(l);
    TEEELinie::AddRow(l);
    AddChartAxisRows<T>(l);
    // Here the plain accessor pair is enough, as there is one curve; the four-curve chart needs an
    // index on each colour row.
    TEEEFarbe::AddRow<T>(l, "Farbe Messkurve", &T::GetCurveColor, &T::SetCurveColor);
    TEEEFarbe::AddRow<T>(l, "Rahmenfarbe", &T::GetFrameColor, &T::SetFrameColor);
    TEEEIntFeld::AddRow<T>(l, "Rahmenbreite", &T::GetFrameWidth, &T::SetFrameWidth);
    TEEELinie::AddRow(l);
    // The number is the height given to the help text, so a longer text needs a larger value. The
    // \r\n puts the example on a line of its own.
    TEEEBeschreibung::AddRow(
        l, 180,
        "Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
        "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
        "\"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist keine Aktualisierung "
        "über den Eingang in gleichem Maße erforderlich.\r\n"
        "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"");
    TEEELinie::AddRow(l);
}

void BuildMultiTimeChartListing()
{
    using T = TQXMultiTimeChart;
    TEEListing &l = TPropertyEditor::CreateListing(ekMultiTimeChart);
    TEEETitel::AddRow(l, "Mehrfach-Zeitdiagramm");
    TEEELinie::AddRow(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, "Name", "Zeigen", &T::GetDenom, &T::SetDenom, &T::GetShowName,
                                   &T::SetShowName);
    // Curves count from 1 to 4, and the same k goes to the accessors and into the caption. The
    // lambdas capture k by value because the row keeps them after the loop variable is gone. The
    // getter spells out its reference return type; without it the lambda would return a copy of
    // the string.
    for (int k = 1; k <= 4; ++k) {
        // Curve 1's input is the instrument's own Source (GetCurveSource(1) reads it).
        TEEEEingangUAuswahl &row = TEEEEingangUAuswahl::AddRow<T>(
            l, [k](T &o) -> const std::string & { return o.GetCurveSource(k); },
            [k](T &o, const std::string &s) { o.SetCurveSource(k, s); },
            [k](T &o) { return o.GetCurveActive(k); },
            [k](T &o, bool b) { o.SetCurveActive(k, b); });
        // All four rows come from the same class with the same caption, so each needs its channel
        // number to be told apart.
        Recaption(row.Label, QStringLiteral("Eingang Kanal %1").arg(k));
        // In this listing the check box switches the curve on or off through SetCurveActive,
        // whereas in the other kinds it shows or hides the source text, so the caption has to say
        // so.
        Recaption(row.CheckBox, QStringLiteral("Aktiv"));
    }
    // One unit serves all four curves, so this row stands outside the loop.
    TEEEZeichenUAuswahl::AddRow<T>(l, "Einheit", "Zeigen", &T::GetUnit, &T::SetUnit,
                                   &T::GetShowUnit, &T::SetShowUnit);
    TEEELinie::AddRow(l);
    AddPlacementRows<T>(l);
    TEEELinie::AddRow(l);
    AddChartAxisRows<T>(l);
    // A second loop rather than part of the first, so that the colours stand together below the
    // axis rows instead of among the inputs.
    for (int k = 1; k <= 4; ++k) {
        // One accessor pair for all four: the row hands its ColorIndex (the curve) to it.
        TEEEFarbe &row = TEEEFarbe::AddRow<T>(l, QStringLiteral("Farbe Messkurve %1").arg(k),
                                              &T::GetCurveColor, &T::SetCurveColor);
        // Must match the number in the caption: with k = 3 the row "Farbe Messkurve 3" reads and
        // writes the colour of curve 3. A row without its own index would not address its curve.
        row.ColorIndex = k;
    }
    TEEEFarbe::AddRow<T>(l, "Rahmenfarbe", &T::GetFrameColor, &T::SetFrameColor);
    TEEEIntFeld::AddRow<T>(l, "Rahmenbreite", &T::GetFrameWidth, &T::SetFrameWidth);
    TEEELinie::AddRow(l);
    TEEEBeschreibung::AddRow(
        l, 160,
        "Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich aus "
        "der jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in "
        "\"Abtastperiode\" (in Sekunden).\r\n"
        "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"");
    TEEELinie::AddRow(l);
}

void BuildFileRecListing()
{
    using T = TQXFileRec;
    // The recorder draws no curve, so it has placement rows but no axis, unit or colour rows.
    TEEListing &l = TPropertyEditor::CreateListing(ekFileRec);
    TEEETitel::AddRow(l, "Dateirekorder");
    TEEELinie::AddRow(l);
    TEEEZeichenUAuswahl::AddRow<T>(l, "Name", "Zeigen", &T::GetDenom, &T::SetDenom, &T::GetShowName,
                                   &T::SetShowName);
    TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSource, &T::GetShowSource,
                                   &T::SetShowSource);
    TEEELinie::AddRow(l);
    AddPlacementRows<T>(l);
    TEEELinie::AddRow(l);
    // The file name has a row class of its own instead of a plain text field.
    TEEEDateiauswahl::AddRow<T>(l, "Dateiname", &T::GetFileName, &T::SetFileName);
    TEEELinie::AddRow(l);
    // The three options are separate flags and can be combined freely. In each row the first text
    // is the caption and the second belongs to the check box.
    TEEEAuswahlFeld::AddRow<T>(l, "Nummerierung", "Aufzeichnen", &T::GetOrdinal, &T::SetOrdinal);
    TEEEAuswahlFeld::AddRow<T>(l, "Zeitstempel", "Aufzeichnen", &T::GetTimeStamp, &T::SetTimeStamp);
    TEEELinie::AddRow(l);
    TEEEAuswahlFeld::AddRow<T>(l, "Dateiformat", "csv-kompatibel", &T::GetCsvFile, &T::SetCsvFile);
    TEEELinie::AddRow(l);
    // This text tells the user when the file is overwritten and when values are appended, so it
    // has to change together with the recorder's behaviour.
    TEEEBeschreibung::AddRow(
        l, 220,
        "Schreibt eingehende numerische Werte in Datei. Optional können die Werte "
        "durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. "
        "Nach dem Öffnen des Projekts und nach \"Werte zurücksetzen\" wird die Datei "
        "überschrieben. Ansonsten werden bei mehrmaligem Verbinden die Werte jeweils "
        "angehängt.\r\n"
        "Die Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim Öffnen der Datei mit "
        "Tabellenkalkulationen.");
    TEEELinie::AddRow(l);
}
