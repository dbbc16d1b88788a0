/*
 * Gives the property editor's tests an instrument to edit, a listing of rows bound to it, and key
 * events that act as a user's typing. The fixture builds the window, then the form, the listing,
 * its rows and the instrument, in that order. A test then calls Show, works on a row through the
 * typing helpers, and reads the instrument's fields, its log of setter calls, or the collected
 * messages. The editor's listings, its message hook, the dialog hooks and the default locale are
 * shared by the whole program, so the fixture sets them up anew for each test.
 */
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editing/uPropertyEditor.h"
#include "editing/uPropertyForm.h"

// An instrument kind with one setting of every type a row binds to. Setters log what they get,
// so a test sees exactly which setters ran.
class TTestInstrument : public TQXElement
{
public:
    static constexpr int32_t TestKind = 7; // no real kind uses 7

    // The fixture makes its listing for TestKind; an instrument built with another kind is one it
    // has made no listing for.
    explicit TTestInstrument(QWidget *canvas, int32_t kind = TestKind) : TQXElement(canvas)
    {
        Kind = kind;
        setGeometry(10, 20, 200, 50);
    }

    // The fields are public so that a test can set or read them directly; doing so adds nothing to
    // writes, as only the setters log.
    int32_t Count = 3;
    double Scale = 1.5;
    double Min = 0.0;
    double Max = 100.0;
    int32_t From = 1;
    int32_t To = 2;
    std::array<TColor, 3> Colors{0x000000, 0x00FF00, 0xFF0000};
    TFontDesc Font{"DejaVu Sans", 12, 0x000080, false, false, false, false};
    QString Unit = QStringLiteral("mV");
    bool ShowName = false;
    bool ShowUnit = true;
    std::string FileName = "record.dat";
    // One entry per setter call, in call order, even if the value stays the same: SetCount(3) on a
    // fresh instrument still adds "Count".
    std::vector<std::string> writes;

    int32_t GetCount() const { return Count; }
    void SetCount(int32_t v)
    {
        Count = v;
        log("Count");
    }
    double GetScale() const { return Scale; }
    void SetScale(double v)
    {
        Scale = v;
        log("Scale");
    }
    double GetMin() const { return Min; }
    void SetMin(double v)
    {
        Min = v;
        log("Min");
    }
    double GetMax() const { return Max; }
    void SetMax(double v)
    {
        Max = v;
        log("Max");
    }
    int32_t GetFrom() const { return From; }
    void SetFrom(int32_t v)
    {
        From = v;
        log("From");
    }
    int32_t GetTo() const { return To; }
    void SetTo(int32_t v)
    {
        To = v;
        log("To");
    }
    // Numbered colours read the shared colour index, like the LED's.
    TColor GetIndexedColor() const { return Colors[static_cast<std::size_t>(SharedColorIndex())]; }
    // The slot is picked by the shared index at the moment of the call, which must be 0 to 2. The
    // log says "Color" for each slot, so a test must look at Colors to see which one changed.
    void SetIndexedColor(TColor c)
    {
        Colors[static_cast<std::size_t>(SharedColorIndex())] = c;
        log("Color");
    }
    TFontDesc GetFont() const { return Font; }
    void SetFont(const TFontDesc &f)
    {
        Font = f;
        log("Font");
    }
    QString GetUnit() const { return Unit; }
    void SetUnit(const QString &u)
    {
        Unit = u;
        log("Unit");
    }
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b)
    {
        ShowName = b;
        log("ShowName");
    }
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b)
    {
        ShowUnit = b;
        log("ShowUnit");
    }
    const std::string &GetFileName() const { return FileName; }
    void SetFileName(std::string_view s)
    {
        FileName = std::string(s);
        log("FileName");
    }
    // The inherited setters know nothing of the log. These wrappers call them first and log
    // afterwards; a row bound straight to SetDenom would leave no entry.
    void SetDenomLogged(std::string_view s)
    {
        SetDenom(s);
        log("Denom");
    }
    void SetSourceLogged(std::string_view s)
    {
        SetSource(s);
        log("Source");
    }
    void SetLeftLogged(int v)
    {
        SetLeft(v);
        log("Left");
    }
    void SetTopLogged(int v)
    {
        SetTop(v);
        log("Top");
    }

private:
    void log(const char *what) { writes.emplace_back(what); }
};

// The rows of the test kind, one of each row class.
struct TTestRows
{
    // Plain pointers to the rows that AddRow hands back by reference. Nothing here deletes them.
    TEEETitel *Titel;
    TEEELinie *Linie;
    TEEEZeichenUAuswahl *Name;
    TEEEEingangUAuswahl *Eingang;
    TEEEZeichenfeld *Unit;
    TEEEIntPaar *Position;
    TEEEIntFeld *Count;
    TEEERealFeld *Scale;
    TEEERealPaar *Range;
    TEEEIntDoppel *FromTo;
    TEEERealDoppel *MinMax;
    TEEEAuswahlFeld *ShowUnit;
    TEEEFont *Font;
    TEEEFarbe *Color;
    TEEEFarbe *Color2;
    TEEEBeschreibung *Help;
    TEEEDateiauswahl *File;
    TEEEAusgangUAuswahl *Ausgang;
    TEEEEingang *Signal;
};

// Adds the rows in the order of the fields in TTestRows. Several rows share a property: Eingang,
// Ausgang and Signal all write the source, Range and MinMax both write Min and Max. A log entry
// therefore names the property, not the row that wrote it.
inline TTestRows BuildTestListing(TEEListing &l)
{
    using T = TTestInstrument;
    TTestRows r{};
    r.Titel = &TEEETitel::AddRow(l, "Testinstrument");
    r.Linie = &TEEELinie::AddRow(l);
    r.Name = &TEEEZeichenUAuswahl::AddRow<T>(l, "Name", "Zeigen", &T::GetDenom, &T::SetDenomLogged,
                                             &T::GetShowName, &T::SetShowName);
    r.Eingang = &TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSourceLogged,
                                                &T::GetShowName, &T::SetShowName);
    r.Unit = &TEEEZeichenfeld::AddRow<T>(l, "Einheit", &T::GetUnit, &T::SetUnit);
    r.Position = &TEEEIntPaar::AddRow<T>(l, "Position", "X =", "Y =", &T::GetLeft,
                                         &T::SetLeftLogged, &T::GetTop, &T::SetTopLogged);
    r.Count = &TEEEIntFeld::AddRow<T>(l, "Anzahl", &T::GetCount, &T::SetCount);
    r.Scale = &TEEERealFeld::AddRow<T>(l, "Faktor", &T::GetScale, &T::SetScale);
    r.Range = &TEEERealPaar::AddRow<T>(l, "Bereich", "Min", "Max", &T::GetMin, &T::SetMin,
                                       &T::GetMax, &T::SetMax);
    r.FromTo =
        &TEEEIntDoppel::AddRow<T>(l, "Von", "Bis", &T::GetFrom, &T::SetFrom, &T::GetTo, &T::SetTo);
    r.MinMax = &TEEERealDoppel::AddRow<T>(l, "Minimum", "Maximum", &T::GetMin, &T::SetMin,
                                          &T::GetMax, &T::SetMax);
    r.ShowUnit =
        &TEEEAuswahlFeld::AddRow<T>(l, "Einheit zeigen", "", &T::GetShowUnit, &T::SetShowUnit);
    r.Font = &TEEEFont::AddRow<T>(l, "Schriftart", &T::GetFont, &T::SetFont);
    // Both colour rows bind the same getter and setter, so ColorIndex is what tells them apart.
    // With the shared index at 1 the pair reaches Colors[1], at first 0x00FF00; at 2 it reaches
    // Colors[2], at first 0xFF0000.
    r.Color = &TEEEFarbe::AddRow<T>(l, "Farbe 1", &T::GetIndexedColor, &T::SetIndexedColor);
    r.Color->ColorIndex = 1;
    r.Color2 = &TEEEFarbe::AddRow<T>(l, "Farbe 2", &T::GetIndexedColor, &T::SetIndexedColor);
    r.Color2->ColorIndex = 2;
    r.Help = &TEEEBeschreibung::AddRow(l, 220, "Erste Zeile\r\nZweite Zeile");
    r.File = &TEEEDateiauswahl::AddRow<T>(l, "Dateiname", &T::GetFileName, &T::SetFileName);
    r.Ausgang = &TEEEAusgangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSourceLogged,
                                                &T::GetShowUnit, &T::SetShowUnit);
    r.Signal = &TEEEEingang::AddRow<T>(l, &T::GetSource, &T::SetSourceLogged);
    return r;
}

// Keyboard input as the user gives it: the field's text is replaced by typing.
inline void TypeInto(QLineEdit *edit, const QString &text)
{
    // Key events are used instead of setText because QLineEdit emits textEdited only for changes
    // made by the user. Delete on the selected text empties the field, so an empty text leaves it
    // empty.
    edit->setFocus();
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
    for (const QChar ch : text) {
        // Each character is its own event, so the field passes through each partial text: "12" is
        // first "1". The event carries the character as its text, which is what QLineEdit inserts;
        // sendEvent returns after it was handled.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

// Return makes QLineEdit report that editing is finished, provided its validator accepts the text.
// TypeInto alone leaves the edit open.
inline void PressEnter(QLineEdit *edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

// Typing followed by Enter: editing is done.
inline void Enter(QLineEdit *edit, const QString &text)
{
    TypeInto(edit, text);
    PressEnter(edit);
}

// A main window stand-in with its PanelProperties and the property form inside, the test kind's
// listing and one instrument on a canvas. The dialogs and the message box are replaced.
class PropertyPanelTest : public ::testing::Test
{
protected:
    // Parent of canvas and panel, which it deletes with itself. As a member it outlives TearDown,
    // so the listings are destroyed while these widgets still exist.
    QWidget window;
    QFrame *panel = nullptr;
    TPropertyForm *form = nullptr;
    QWidget *canvas = nullptr;
    TEEListing *listing = nullptr;
    TTestRows rows{};
    TTestInstrument *instrument = nullptr;
    std::vector<QString> messages;

    void SetUp() override
    {
        // Fixes the decimal point as separator for whatever uses the default locale, wherever the
        // test runs. TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The canvas takes the left 554 pixels and the panel the other 400, together the window's
        // 954.
        window.resize(954, 463);
        canvas = new QWidget(&window);
        canvas->setGeometry(0, 0, 554, 463);
        panel = new QFrame(&window);
        panel->setObjectName(QStringLiteral("PanelProperties"));
        panel->setGeometry(554, 0, 400, 463);
        form = new TPropertyForm(panel);
        listing = &TPropertyEditor::CreateListing(TTestInstrument::TestKind);
        rows = BuildTestListing(*listing);
        instrument = new TTestInstrument(canvas);
        // The hook captures this fixture, so it is good only as long as the fixture lives; the
        // next SetUp replaces it.
        TPropertyEditor::ShowMessage = [this](const QString &m) { messages.push_back(m); };
        // The dialogs answer at once with no choice, so no modal window can hold up a test. A test
        // that needs a choice assigns its own function after SetUp.
        TEEDialogs::ChooseColor = [](QWidget *, const QColor &) { return std::nullopt; };
        TEEDialogs::ChooseFont = [](QWidget *, const QFont &) { return std::nullopt; };
        TEEDialogs::ChooseSaveFile = [](QWidget *, const QString &, const QString &) {
            return std::nullopt;
        };
        window.show();
    }

    void TearDown() override
    {
        TPropertyEditor::DestroyListings();
        QLocale::setDefault(QLocale::c());
    }

    // Shows the panel for the instrument and forgets the setters that showing ran (none should).
    void Show(TQXElement *e)
    {
        // The log is cleared after showing, so later entries come from the test's own actions. For
        // a null pointer or another element type the cast gives null and there is no log to clear.
        TPropertyEditor::ShowFor(e);
        if (auto *t = dynamic_cast<TTestInstrument *>(e))
            t->writes.clear();
    }
};
