#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "editing/property_editor_base.h"
#include "instruments/rectangle_shape.h"
#include "project/section_entries.h"

class QComboBox;
class QPlainTextEdit;

// The row kinds of a property listing. Each has a class operation addRow that creates a row at
// the bottom of the listing with its texts and the kind's accessors. Accessors are member
// function pointers or callables taking the instrument of kind T:
//
//   IntegerRow::addRow<NumericDisplay>(l, "Nachkommastellen", &NumericDisplay::getDecimals,
//                                       &NumericDisplay::setDecimals);
//
// Integers are int32_t, reals double, flags bool, colours BgrColor, fonts FontDescription, texts
// QString or UTF-8 std::string. Fields apply when editing is done (Enter or focus loss), check
// boxes at once, dialog buttons when the dialog is closed with OK.

// The dialogs the rows open. Each returns nothing when the user cancels; tests replace them so
// that no modal dialog opens.
struct RowDialogs
{
    static std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)> chooseColor;
    static std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)> chooseFont;
    // A save dialog; the chosen file's full path.
    static std::function<std::optional<QString>(QWidget *parent, const QString &title,
                                                const QString &folder)>
        chooseSaveFile;
};

// A rectangle shape that reports clicks (the colour swatches).
class ClickableShape : public RectangleShape
{
public:
    using RectangleShape::RectangleShape;
    std::function<void()> m_onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// A heading in bold.
class HeadingRow : public PropertyRow
{
public:
    static HeadingRow &addRow(PropertyListing &listing, const QString &caption);
    HeadingRow(PropertyListing &listing, const QString &caption);
    QLabel *m_label;
};

// A grey separator line, one pixel high.
class SeparatorRow : public PropertyRow
{
public:
    static SeparatorRow &addRow(PropertyListing &listing);
    explicit SeparatorRow(PropertyListing &listing);
    RectangleShape *m_line;
};

// A text field.
class TextRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static TextRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TextRow(listing, caption,
                            {ee_detail::makeTextGetter<T>(std::move(get)),
                             ee_detail::makeTextSetter<T>(std::move(set))});
    }
    TextRow(PropertyListing &listing, const QString &caption, RowAccess<QString> text);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

    QLabel *m_label;
    QLineEdit *m_edit;

private:
    RowAccess<QString> m_text;
};

// The input formula of a kind that has no show flag for it: "Signaleingang =".
class FormulaRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static FormulaRow &addRow(PropertyListing &listing, Get get, Set set)
    {
        return *new FormulaRow(listing, {ee_detail::makeTextGetter<T>(std::move(get)),
                                         ee_detail::makeTextSetter<T>(std::move(set))});
    }
    FormulaRow(PropertyListing &listing, RowAccess<QString> text);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

    QLabel *m_label;
    QLabel *m_equalsLabel;
    QLineEdit *m_edit;

private:
    RowAccess<QString> m_text;
};

// A text field with a check box beside it (a name and whether it is shown).
class TextWithCheckRow : public PropertyRow
{
public:
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static TextWithCheckRow &addRow(PropertyListing &listing, const QString &caption,
                                    const QString &checkText, GetText getText, SetText setText,
                                    GetFlag getFlag, SetFlag setFlag)
    {
        return *new TextWithCheckRow(listing, caption, checkText,
                                     {ee_detail::makeTextGetter<T>(std::move(getText)),
                                      ee_detail::makeTextSetter<T>(std::move(setText))},
                                     {ee_detail::makeGetter<bool, T>(std::move(getFlag)),
                                      ee_detail::makeSetter<bool, T>(std::move(setFlag))});
    }
    TextWithCheckRow(PropertyListing &listing, const QString &caption, const QString &checkText,
                     RowAccess<QString> text, RowAccess<bool> flag);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

    QLabel *m_label;
    QLineEdit *m_edit;
    QCheckBox *m_checkBox;

private:
    RowAccess<QString> m_text;
    RowAccess<bool> m_flag;
};

// The input formula with its show flag: "Eingang =", on a light blue row.
class FormulaWithCheckRow : public TextWithCheckRow
{
public:
    static constexpr BgrColor RowColor = 0xFEEDDC;
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static FormulaWithCheckRow &addRow(PropertyListing &listing, GetText getText, SetText setText,
                                       GetFlag getFlag, SetFlag setFlag)
    {
        return *new FormulaWithCheckRow(listing,
                                        {ee_detail::makeTextGetter<T>(std::move(getText)),
                                         ee_detail::makeTextSetter<T>(std::move(setText))},
                                        {ee_detail::makeGetter<bool, T>(std::move(getFlag)),
                                         ee_detail::makeSetter<bool, T>(std::move(setFlag))});
    }
    FormulaWithCheckRow(PropertyListing &listing, RowAccess<QString> text, RowAccess<bool> flag);
    QLabel *m_equalsLabel;
};

// The output channel of a sending kind with its show flag: "Signalausgang =>".
class OutputChannelRow : public TextWithCheckRow
{
public:
    static constexpr BgrColor RowColor = 0xFEEDDC;
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static OutputChannelRow &addRow(PropertyListing &listing, GetText getText, SetText setText,
                                    GetFlag getFlag, SetFlag setFlag)
    {
        return *new OutputChannelRow(listing,
                                     {ee_detail::makeTextGetter<T>(std::move(getText)),
                                      ee_detail::makeTextSetter<T>(std::move(setText))},
                                     {ee_detail::makeGetter<bool, T>(std::move(getFlag)),
                                      ee_detail::makeSetter<bool, T>(std::move(setFlag))});
    }
    OutputChannelRow(PropertyListing &listing, RowAccess<QString> text, RowAccess<bool> flag);
    QLabel *m_arrowLabel;
};

// Two labelled number fields on one row (a position, a size).
class RangeRow : public PropertyRow
{
public:
    RangeRow(PropertyListing &listing, const QString &caption, const QString &firstLabel,
             const QString &secondLabel);
    QLabel *m_label;
    QLabel *m_firstLabel;
    QLineEdit *m_firstEdit;
    QLabel *m_secondLabel;
    QLineEdit *m_secondEdit;
};

// Integer pair: only the edit that finished editing is read and written; no reload, so the
// typed text stays.
class IntRangeRow : public RangeRow
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static IntRangeRow &addRow(PropertyListing &listing, const QString &caption,
                               const QString &firstLabel, const QString &secondLabel, GetA getA,
                               SetA setA, GetB getB, SetB setB)
    {
        return *new IntRangeRow(listing, caption, firstLabel, secondLabel,
                                {ee_detail::makeGetter<int32_t, T>(std::move(getA)),
                                 ee_detail::makeSetter<int32_t, T>(std::move(setA))},
                                {ee_detail::makeGetter<int32_t, T>(std::move(getB)),
                                 ee_detail::makeSetter<int32_t, T>(std::move(setB))});
    }
    IntRangeRow(PropertyListing &listing, const QString &caption, const QString &firstLabel,
                const QString &secondLabel, RowAccess<int32_t> first, RowAccess<int32_t> second);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;
    // For settings that the instrument may cut (a size beyond its maximum): an edit whose value
    // the instrument did not take as typed shows the value it took.
    IntRangeRow &showTakenValues()
    {
        m_showTakenValues = true;
        return *this;
    }

private:
    RowAccess<int32_t> m_first;
    RowAccess<int32_t> m_second;
    bool m_showTakenValues = false;
};

// Real pair: like the integer pair, but both fields are reloaded after every edit, so a
// rejected text gives way to the instrument's value.
class RealRangeRow : public RangeRow
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static RealRangeRow &addRow(PropertyListing &listing, const QString &caption,
                                const QString &firstLabel, const QString &secondLabel, GetA getA,
                                SetA setA, GetB getB, SetB setB)
    {
        return *new RealRangeRow(listing, caption, firstLabel, secondLabel,
                                 {ee_detail::makeGetter<double, T>(std::move(getA)),
                                  ee_detail::makeSetter<double, T>(std::move(setA))},
                                 {ee_detail::makeGetter<double, T>(std::move(getB)),
                                  ee_detail::makeSetter<double, T>(std::move(setB))});
    }
    RealRangeRow(PropertyListing &listing, const QString &caption, const QString &firstLabel,
                 const QString &secondLabel, RowAccess<double> first, RowAccess<double> second);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<double> m_first;
    RowAccess<double> m_second;
};

// One number field.
class NumberRow : public PropertyRow
{
public:
    NumberRow(PropertyListing &listing, const QString &caption);
    QLabel *m_label;
    QLineEdit *m_edit;
    // A unit after the field, such as "ms"; none by default.
    QLabel *m_unitLabel = nullptr;
    void setUnit(const QString &unit);
};

// Integer field: an accepted number is written and shown back; a rejected text stays.
class IntegerRow : public NumberRow
{
public:
    template <class T, class Get, class Set>
    static IntegerRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new IntegerRow(listing, caption,
                               {ee_detail::makeGetter<int32_t, T>(std::move(get)),
                                ee_detail::makeSetter<int32_t, T>(std::move(set))});
    }
    IntegerRow(PropertyListing &listing, const QString &caption, RowAccess<int32_t> value);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<int32_t> m_value;
};

// Real field: as the integer field, with "." or "," as decimal separator.
class RealRow : public NumberRow
{
public:
    template <class T, class Get, class Set>
    static RealRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new RealRow(listing, caption,
                            {ee_detail::makeGetter<double, T>(std::move(get)),
                             ee_detail::makeSetter<double, T>(std::move(set))});
    }
    RealRow(PropertyListing &listing, const QString &caption, RowAccess<double> value);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<double> m_value;
};

// Two captioned number fields on one row (a range from and to).
class PairRow : public PropertyRow
{
public:
    PairRow(PropertyListing &listing, const QString &firstCaption, const QString &secondCaption);
    QLabel *m_firstLabel;
    QLineEdit *m_firstEdit;
    QLabel *m_secondLabel;
    QLineEdit *m_secondEdit;
};

// Integer double field: editing either edit writes both that convert, first then second.
class IntPairRow : public PairRow
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static IntPairRow &addRow(PropertyListing &listing, const QString &firstCaption,
                              const QString &secondCaption, GetA getA, SetA setA, GetB getB,
                              SetB setB)
    {
        return *new IntPairRow(listing, firstCaption, secondCaption,
                               {ee_detail::makeGetter<int32_t, T>(std::move(getA)),
                                ee_detail::makeSetter<int32_t, T>(std::move(setA))},
                               {ee_detail::makeGetter<int32_t, T>(std::move(getB)),
                                ee_detail::makeSetter<int32_t, T>(std::move(setB))});
    }
    IntPairRow(PropertyListing &listing, const QString &firstCaption, const QString &secondCaption,
               RowAccess<int32_t> first, RowAccess<int32_t> second);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<int32_t> m_first;
    RowAccess<int32_t> m_second;
};

// Real double field.
class RealPairRow : public PairRow
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static RealPairRow &addRow(PropertyListing &listing, const QString &firstCaption,
                               const QString &secondCaption, GetA getA, SetA setA, GetB getB,
                               SetB setB)
    {
        return *new RealPairRow(listing, firstCaption, secondCaption,
                                {ee_detail::makeGetter<double, T>(std::move(getA)),
                                 ee_detail::makeSetter<double, T>(std::move(setA))},
                                {ee_detail::makeGetter<double, T>(std::move(getB)),
                                 ee_detail::makeSetter<double, T>(std::move(setB))});
    }
    RealPairRow(PropertyListing &listing, const QString &firstCaption, const QString &secondCaption,
                RowAccess<double> first, RowAccess<double> second);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<double> m_first;
    RowAccess<double> m_second;
};

// Two reals that may each be missing (limits): an empty field removes the value, a text that is
// no number gives way to the instrument's value again.
class OptionalRealPairRow : public PairRow
{
public:
    using Value = std::optional<double>;
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static OptionalRealPairRow &addRow(PropertyListing &listing, const QString &firstCaption,
                                       const QString &secondCaption, GetA getA, SetA setA,
                                       GetB getB, SetB setB)
    {
        return *new OptionalRealPairRow(listing, firstCaption, secondCaption,
                                        {ee_detail::makeGetter<Value, T>(std::move(getA)),
                                         ee_detail::makeSetter<Value, T>(std::move(setA))},
                                        {ee_detail::makeGetter<Value, T>(std::move(getB)),
                                         ee_detail::makeSetter<Value, T>(std::move(setB))});
    }
    OptionalRealPairRow(PropertyListing &listing, const QString &firstCaption,
                        const QString &secondCaption, RowAccess<Value> first,
                        RowAccess<Value> second);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

private:
    RowAccess<Value> m_first;
    RowAccess<Value> m_second;
};

// A check box.
class CheckBoxRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static CheckBoxRow &addRow(PropertyListing &listing, const QString &caption,
                               const QString &checkText, Get get, Set set)
    {
        return *new CheckBoxRow(listing, caption, checkText,
                                {ee_detail::makeGetter<bool, T>(std::move(get)),
                                 ee_detail::makeSetter<bool, T>(std::move(set))});
    }
    CheckBoxRow(PropertyListing &listing, const QString &caption, const QString &checkText,
                RowAccess<bool> flag);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

    QLabel *m_label;
    QCheckBox *m_checkBox;

private:
    RowAccess<bool> m_flag;
};

// A choice from a fixed list of texts; the setting is the index of the chosen text, applied
// as soon as one is chosen.
class ChoiceRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static ChoiceRow &addRow(PropertyListing &listing, const QString &caption,
                             const QStringList &choices, Get get, Set set)
    {
        return *new ChoiceRow(listing, caption, choices,
                              {ee_detail::makeGetter<int32_t, T>(std::move(get)),
                               ee_detail::makeSetter<int32_t, T>(std::move(set))});
    }
    ChoiceRow(PropertyListing &listing, const QString &caption, const QStringList &choices,
              RowAccess<int32_t> choice);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;

    QLabel *m_label;
    QComboBox *m_comboBox;

private:
    RowAccess<int32_t> m_choice;
};

// A colour as "$BBGGRR" text with a swatch and a colour dialog. The shared colour index is set
// to m_colorIndex before every getter or setter call, so one accessor pair can serve numbered
// colours; addRow returns the row for that reason.
class ColorRow : public PropertyRow
{
public:
    static constexpr BgrColor SwatchBrush = 0x004080FF;
    static constexpr BgrColor SwatchPen = 0x00B3ADAB;

    template <class T, class Get, class Set>
    static ColorRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new ColorRow(listing, caption,
                             {ee_detail::makeColorGetter<T>(std::move(get)),
                              ee_detail::makeColorSetter<T>(std::move(set))});
    }
    ColorRow(PropertyListing &listing, const QString &caption, RowAccess<BgrColor> color);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;
    // The colour dialog; OK writes the chosen colour.
    void chooseColor();

    QLabel *m_label;
    QLineEdit *m_edit;
    ClickableShape *m_swatch;
    QToolButton *m_arrowButton;
    // The colour the dialog opens with.
    BgrColor m_dialogColor = 0;

private:
    void setColor(BgrColor c);
    RowAccess<BgrColor> m_color;
};

// A font: its name and size in two edits, its colour in a swatch, the font dialog on the arrow
// button and the colour dialog on the swatch. The row keeps a working font of its own and hands
// it to the setter whole.
class FontRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static FontRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new FontRow(listing, caption,
                            {ee_detail::makeGetter<FontDescription, T>(std::move(get)),
                             ee_detail::makeSetter<FontDescription, T>(std::move(set))});
    }
    FontRow(PropertyListing &listing, const QString &caption, RowAccess<FontDescription> font);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;
    void chooseFont();
    void chooseColor();

    QLabel *m_label;
    QLineEdit *m_nameEdit;
    QLineEdit *m_sizeEdit;
    ClickableShape *m_swatch;
    QToolButton *m_arrowButton;
    // The font the dialogs start from and the setter receives.
    FontDescription m_workingFont;

private:
    void store();
    RowAccess<FontDescription> m_font;
};

// A read-only help text of a given height; the row is disabled.
class HelpTextRow : public PropertyRow
{
public:
    static HelpTextRow &addRow(PropertyListing &listing, int height, const QString &text);
    HelpTextRow(PropertyListing &listing, int height, const QString &text);
    QPlainTextEdit *m_memo;
};

// A file name with a save dialog titled "Dateiname". A file chosen inside the project folder is
// stored by its bare name, any other with its full path.
class FileNameRow : public PropertyRow
{
public:
    template <class T, class Get, class Set>
    static FileNameRow &addRow(PropertyListing &listing, const QString &caption, Get get, Set set)
    {
        return *new FileNameRow(listing, caption,
                                {ee_detail::makeTextGetter<T>(std::move(get)),
                                 ee_detail::makeTextSetter<T>(std::move(set))});
    }
    FileNameRow(PropertyListing &listing, const QString &caption, RowAccess<QString> text);
    void loadFrom(Instrument &instrument) override;
    void apply(QObject *sender) override;
    void chooseFile();

    QLabel *m_label;
    QLineEdit *m_edit;
    QToolButton *m_arrowButton;
    // The file name as last loaded or written.
    QString m_text;
    // The working directory when the row was built; the dialog opens there while no project
    // folder is known.
    QString m_initialFolder;

private:
    RowAccess<QString> m_textAccess;
};
