/*
 * Provides an instrument class that logs its setter calls, a listing whose rows bind to it,
 * helpers that send key presses to a line edit, and a fixture that puts them together. A test
 * shows the instrument, types into a field reached through m_rows, then compares the instrument's
 * values and m_writes with what it expects. Rows reach the instrument through the getter and
 * setter pairs given to addRow, so a write by a row ends up in the log. The listing, the locale
 * and the dialog hooks are static state shared by the whole process, which is why SetUp installs
 * them before a test and TearDown destroys the listings.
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

#include "editing/property_editor.h"
#include "editing/property_form.h"

// An instrument kind with one setting of every type a row binds to. Setters log what they get,
// so a test sees exactly which setters ran.
class TestInstrument : public Instrument
{
public:
    static constexpr int32_t TestKind = 7; // no real kind uses 7

    // The kind is overwritten after the base constructor has run. Its default is the constant
    // under which SetUp creates the listing, so the two stay in step. Left 10 and top 20 differ,
    // which lets a test notice swapped position fields.
    explicit TestInstrument(QWidget *canvas, int32_t kind = TestKind) : Instrument(canvas)
    {
        m_kind = kind;
        setGeometry(10, 20, 200, 50);
    }

    int32_t m_count = 3;
    double m_scale = 1.5;
    double m_min = 0.0;
    double m_max = 100.0;
    int32_t m_from = 1;
    int32_t m_to = 2;
    // The low byte is red: index 0 is black, 1 is green (0x00FF00) and 2 is blue (0xFF0000).
    std::array<BgrColor, 3> m_colors{0x000000, 0x00FF00, 0xFF0000};
    FontDescription m_font{"DejaVu Sans", 12, 0x000080, false, false, false, false};
    QString m_unit = QStringLiteral("mV");
    // The two flags start with opposite values, so a check box bound to the wrong one shows the
    // wrong state.
    bool m_showName = false;
    bool m_showUnit = true;
    std::string m_fileName = "record.dat";
    // Grows by one name per logged setter call, in call order, until show() clears it. Writing an
    // unchanged value is logged as well.
    std::vector<std::string> m_writes;

    int32_t getCount() const { return m_count; }
    void setCount(int32_t v)
    {
        m_count = v;
        log("Count");
    }
    double getScale() const { return m_scale; }
    void setScale(double v)
    {
        m_scale = v;
        log("Scale");
    }
    double getMin() const { return m_min; }
    void setMin(double v)
    {
        m_min = v;
        log("Min");
    }
    double getMax() const { return m_max; }
    void setMax(double v)
    {
        m_max = v;
        log("Max");
    }
    int32_t getFrom() const { return m_from; }
    void setFrom(int32_t v)
    {
        m_from = v;
        log("From");
    }
    int32_t getTo() const { return m_to; }
    void setTo(int32_t v)
    {
        m_to = v;
        log("To");
    }
    // Numbered colours read the shared colour index, like the LED's.
    BgrColor getIndexedColor() const
    {
        // The array access is unchecked, so the shared index has to be 0, 1 or 2 when a colour is
        // read or written.
        return m_colors[static_cast<std::size_t>(sharedColorIndex())];
    }
    void setIndexedColor(BgrColor c)
    {
        m_colors[static_cast<std::size_t>(sharedColorIndex())] = c;
        // The entry is the same for each index. To learn which colour was written, a test has to
        // look at m_colors.
        log("Color");
    }
    FontDescription fontDescription() const { return m_font; }
    void setFontDescription(const FontDescription &f)
    {
        m_font = f;
        log("Font");
    }
    QString getUnit() const { return m_unit; }
    void setUnit(const QString &u)
    {
        m_unit = u;
        log("Unit");
    }
    bool getShowName() const { return m_showName; }
    void setShowName(bool b)
    {
        m_showName = b;
        log("ShowName");
    }
    bool getShowUnit() const { return m_showUnit; }
    void setShowUnit(bool b)
    {
        m_showUnit = b;
        log("ShowUnit");
    }
    // Returns a reference to the member, so its text changes with the next setFileName; copy it to
    // keep an old value.
    const std::string &getFileName() const { return m_fileName; }
    void setFileName(std::string_view s)
    {
        m_fileName = std::string(s);
        log("FileName");
    }
    // The inherited setters do not write to m_writes, so the rows bind to these wrappers instead.
    // The entry for the name is "Denom", not "Name".
    void setNameLogged(std::string_view s)
    {
        setName(s);
        log("Denom");
    }
    void setSourceLogged(std::string_view s)
    {
        setSource(s);
        log("Source");
    }
    void setLeftLogged(int v)
    {
        setLeft(v);
        log("Left");
    }
    void setTopLogged(int v)
    {
        setTop(v);
        log("Top");
    }

private:
    // Setters call this after storing the value, so an entry means that the new value is already
    // in place.
    void log(const char *what) { m_writes.emplace_back(what); }
};

// The rows of the test kind, one of each row class.
struct TestRows
{
    // The pointers refer to rows created by addRow; this struct does not delete them.
    HeadingRow *title;
    SeparatorRow *line;
    TextWithCheckRow *name;
    FormulaWithCheckRow *input;
    TextRow *unit;
    IntRangeRow *position;
    IntegerRow *count;
    RealRow *scale;
    RealRangeRow *range;
    IntPairRow *fromTo;
    RealPairRow *minMax;
    CheckBoxRow *showUnit;
    FontRow *font;
    ColorRow *color;
    ColorRow *color2;
    HelpTextRow *help;
    FileNameRow *file;
    OutputChannelRow *output;
    FormulaRow *signal;
};

// Adds the rows in the order of the struct and keeps the address of each returned reference. Some
// properties are bound more than once: the source by input, output and signal, the limits by range
// and minMax, the name flag by name and input. A log entry "Source" therefore does not tell which
// of the three rows wrote it.
inline TestRows buildTestListing(PropertyListing &l)
{
    using T = TestInstrument;
    TestRows r{};
    r.title = &HeadingRow::addRow(l, "Testinstrument");
    r.line = &SeparatorRow::addRow(l);
    r.name = &TextWithCheckRow::addRow<T>(l, "Name", "Zeigen", &T::getName, &T::setNameLogged,
                                          &T::getShowName, &T::setShowName);
    r.input = &FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSourceLogged,
                                              &T::getShowName, &T::setShowName);
    r.unit = &TextRow::addRow<T>(l, "Einheit", &T::getUnit, &T::setUnit);
    r.position = &IntRangeRow::addRow<T>(l, "Position", "X =", "Y =", &T::getLeft,
                                         &T::setLeftLogged, &T::getTop, &T::setTopLogged);
    r.count = &IntegerRow::addRow<T>(l, "Anzahl", &T::getCount, &T::setCount);
    r.scale = &RealRow::addRow<T>(l, "Faktor", &T::getScale, &T::setScale);
    r.range = &RealRangeRow::addRow<T>(l, "Bereich", "Min", "Max", &T::getMin, &T::setMin,
                                       &T::getMax, &T::setMax);
    r.fromTo =
        &IntPairRow::addRow<T>(l, "Von", "Bis", &T::getFrom, &T::setFrom, &T::getTo, &T::setTo);
    r.minMax = &RealPairRow::addRow<T>(l, "Minimum", "Maximum", &T::getMin, &T::setMin, &T::getMax,
                                       &T::setMax);
    r.showUnit = &CheckBoxRow::addRow<T>(l, "Einheit zeigen", "", &T::getShowUnit, &T::setShowUnit);
    r.font = &FontRow::addRow<T>(l, "Schriftart", &T::fontDescription, &T::setFontDescription);
    r.color = &ColorRow::addRow<T>(l, "Farbe 1", &T::getIndexedColor, &T::setIndexedColor);
    // Both colour rows use the same accessor pair and differ just in this index, which addRow does
    // not take. Here 1 stands for the green entry of m_colors, below 2 for the blue one.
    r.color->m_colorIndex = 1;
    r.color2 = &ColorRow::addRow<T>(l, "Farbe 2", &T::getIndexedColor, &T::setIndexedColor);
    r.color2->m_colorIndex = 2;
    r.help = &HelpTextRow::addRow(l, 220, "Erste Zeile\r\nZweite Zeile");
    r.file = &FileNameRow::addRow<T>(l, "Dateiname", &T::getFileName, &T::setFileName);
    // The check box of this row is bound to the unit flag, which the showUnit row edits too.
    r.output = &OutputChannelRow::addRow<T>(l, &T::getSource, &T::setSourceLogged, &T::getShowUnit,
                                            &T::setShowUnit);
    r.signal = &FormulaRow::addRow<T>(l, &T::getSource, &T::setSourceLogged);
    return r;
}

// Keyboard input as the user gives it: the field's text is replaced by typing.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Selecting the whole text lets one Delete press empty the field. With an empty new text the
    // loop below sends nothing and the field stays empty.
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
    for (const QChar ch : text) {
        // The key code is 0 because the line edit inserts the event's text, not its key. "1.5"
        // arrives as three presses, so a validator sees each intermediate text, as with real
        // typing.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

inline void pressEnter(QLineEdit *edit)
{
    // Return makes a line edit emit editingFinished, provided that its validator accepts the text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

// Typing followed by Enter: editing is done.
inline void enter(QLineEdit *edit, const QString &text)
{
    typeInto(edit, text);
    pressEnter(edit);
}

// A main window stand-in with its m_propertyArea and the property form inside, the test kind's
// listing and one instrument on a canvas. The dialogs and the message box are replaced.
class PropertyPanelTest : public ::testing::Test
{
protected:
    // Held by value, so it outlives TearDown and then deletes its child widgets. The raw pointers
    // to the canvas, panel, form and instrument own nothing.
    QWidget m_window;
    QFrame *m_panel = nullptr;
    PropertyForm *m_form = nullptr;
    QWidget *m_canvas = nullptr;
    PropertyListing *m_listing = nullptr;
    TestRows m_rows{};
    TestInstrument *m_instrument = nullptr;
    std::vector<QString> m_messages;

    void SetUp() override
    {
        // Set before the form and rows exist, so that numbers are formatted and read with a
        // decimal point whatever the machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_window.resize(954, 463);
        m_canvas = new QWidget(&m_window);
        m_canvas->setGeometry(0, 0, 554, 463);
        m_panel = new QFrame(&m_window);
        m_panel->setObjectName(QStringLiteral("PanelProperties"));
        // The panel begins where the canvas ends: 554 + 400 = 954, the window's width.
        m_panel->setGeometry(554, 0, 400, 463);
        m_form = new PropertyForm(m_panel);
        m_listing = &PropertyEditor::createListing(TestInstrument::TestKind);
        m_rows = buildTestListing(*m_listing);
        m_instrument = new TestInstrument(m_canvas);
        // The hook captures this fixture object, so it belongs to the running test; the next SetUp
        // replaces it.
        PropertyEditor::showMessage = [this](const QString &m) { m_messages.push_back(m); };
        // The dialog hooks return no value, so a test does not wait for input. A test that needs a
        // choice assigns its own hook after SetUp.
        RowDialogs::chooseColor = [](QWidget *, const QColor &) { return std::nullopt; };
        RowDialogs::chooseFont = [](QWidget *, const QFont &) { return std::nullopt; };
        RowDialogs::chooseSaveFile = [](QWidget *, const QString &, const QString &) {
            return std::nullopt;
        };
        // Shown last, because children that exist by now appear with the window, while later ones
        // would need their own show().
        m_window.show();
    }

    void TearDown() override
    {
        // Runs while the window and its form still exist. Afterwards m_listing and m_rows must not
        // be used.
        PropertyEditor::destroyListings();
        QLocale::setDefault(QLocale::c());
    }

    // Shows the panel for the instrument and forgets the setters that showing ran (none should).
    void show(Instrument *e)
    {
        PropertyEditor::showFor(e);
        // An instrument of another class, or null, gives a null cast and there is no log to clear.
        if (auto *t = dynamic_cast<TestInstrument *>(e))
            t->m_writes.clear();
    }
};
