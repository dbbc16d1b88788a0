#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

#include "editing/uPropertyEditorBase.h"
#include "instruments/uShape.h"
#include "project/uFileLoaderEntries.h"

class QPlainTextEdit;

// The row kinds of a property listing. Each has a class operation AddRow that creates a row at
// the bottom of the listing with its texts and the kind's accessors. Accessors are member
// function pointers or callables taking the instrument of kind T:
//
//   TEEEIntFeld::AddRow<TQXNumericDisp>(l, "Nachkommastellen", &TQXNumericDisp::GetDecimals,
//                                       &TQXNumericDisp::SetDecimals);
//
// Integers are int32_t, reals double, flags bool, colours TColor, fonts TFontDesc, texts
// QString or UTF-8 std::string. Fields apply when editing is done (Enter or focus loss), check
// boxes at once, dialog buttons when the dialog is closed with OK.

// The dialogs the rows open. Each returns nothing when the user cancels; tests replace them so
// that no modal dialog opens.
struct TEEDialogs
{
    static std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)> ChooseColor;
    static std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)> ChooseFont;
    // A save dialog; the chosen file's full path.
    static std::function<std::optional<QString>(QWidget *parent, const QString &title,
                                                const QString &folder)>
        ChooseSaveFile;
};

// A rectangle shape that reports clicks (the colour swatches).
class TEEClickShape : public TShape
{
public:
    using TShape::TShape;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// A heading in bold.
class TEEETitel : public TEEEintrag
{
public:
    static TEEETitel &AddRow(TEEListing &listing, const QString &caption);
    TEEETitel(TEEListing &listing, const QString &caption);
    QLabel *Label;
};

// A grey separator line, one pixel high.
class TEEELinie : public TEEEintrag
{
public:
    static TEEELinie &AddRow(TEEListing &listing);
    explicit TEEELinie(TEEListing &listing);
    TShape *Line;
};

// A text field.
class TEEEZeichenfeld : public TEEEintrag
{
public:
    template <class T, class Get, class Set>
    static TEEEZeichenfeld &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEEZeichenfeld(listing, caption,
                                    {ee_detail::MakeTextGetter<T>(std::move(get)),
                                     ee_detail::MakeTextSetter<T>(std::move(set))});
    }
    TEEEZeichenfeld(TEEListing &listing, const QString &caption, TEEAccess<QString> text);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

    QLabel *Label;
    QLineEdit *Edit;

private:
    TEEAccess<QString> text_;
};

// The input formula of a kind that has no show flag for it: "Signaleingang =".
class TEEEEingang : public TEEEintrag
{
public:
    template <class T, class Get, class Set>
    static TEEEEingang &AddRow(TEEListing &listing, Get get, Set set)
    {
        return *new TEEEEingang(listing, {ee_detail::MakeTextGetter<T>(std::move(get)),
                                          ee_detail::MakeTextSetter<T>(std::move(set))});
    }
    TEEEEingang(TEEListing &listing, TEEAccess<QString> text);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

    QLabel *Label;
    QLabel *EqualsLabel;
    QLineEdit *Edit;

private:
    TEEAccess<QString> text_;
};

// A text field with a check box beside it (a name and whether it is shown).
class TEEEZeichenUAuswahl : public TEEEintrag
{
public:
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static TEEEZeichenUAuswahl &AddRow(TEEListing &listing, const QString &caption,
                                       const QString &checkText, GetText getText, SetText setText,
                                       GetFlag getFlag, SetFlag setFlag)
    {
        return *new TEEEZeichenUAuswahl(listing, caption, checkText,
                                        {ee_detail::MakeTextGetter<T>(std::move(getText)),
                                         ee_detail::MakeTextSetter<T>(std::move(setText))},
                                        {ee_detail::MakeGetter<bool, T>(std::move(getFlag)),
                                         ee_detail::MakeSetter<bool, T>(std::move(setFlag))});
    }
    TEEEZeichenUAuswahl(TEEListing &listing, const QString &caption, const QString &checkText,
                        TEEAccess<QString> text, TEEAccess<bool> flag);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

    QLabel *Label;
    QLineEdit *Edit;
    QCheckBox *CheckBox;

private:
    TEEAccess<QString> text_;
    TEEAccess<bool> flag_;
};

// The input formula with its show flag: "Eingang =", on a light blue row.
class TEEEEingangUAuswahl : public TEEEZeichenUAuswahl
{
public:
    static constexpr TColor RowColor = 0xFEEDDC;
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static TEEEEingangUAuswahl &AddRow(TEEListing &listing, GetText getText, SetText setText,
                                       GetFlag getFlag, SetFlag setFlag)
    {
        return *new TEEEEingangUAuswahl(listing,
                                        {ee_detail::MakeTextGetter<T>(std::move(getText)),
                                         ee_detail::MakeTextSetter<T>(std::move(setText))},
                                        {ee_detail::MakeGetter<bool, T>(std::move(getFlag)),
                                         ee_detail::MakeSetter<bool, T>(std::move(setFlag))});
    }
    TEEEEingangUAuswahl(TEEListing &listing, TEEAccess<QString> text, TEEAccess<bool> flag);
    QLabel *EqualsLabel;
};

// The output channel of a sending kind with its show flag: "Signalausgang =>".
class TEEEAusgangUAuswahl : public TEEEZeichenUAuswahl
{
public:
    static constexpr TColor RowColor = 0xFEEDDC;
    template <class T, class GetText, class SetText, class GetFlag, class SetFlag>
    static TEEEAusgangUAuswahl &AddRow(TEEListing &listing, GetText getText, SetText setText,
                                       GetFlag getFlag, SetFlag setFlag)
    {
        return *new TEEEAusgangUAuswahl(listing,
                                        {ee_detail::MakeTextGetter<T>(std::move(getText)),
                                         ee_detail::MakeTextSetter<T>(std::move(setText))},
                                        {ee_detail::MakeGetter<bool, T>(std::move(getFlag)),
                                         ee_detail::MakeSetter<bool, T>(std::move(setFlag))});
    }
    TEEEAusgangUAuswahl(TEEListing &listing, TEEAccess<QString> text, TEEAccess<bool> flag);
    QLabel *ArrowLabel;
};

// Two labelled number fields on one row (a position, a size).
class TEEEPaarFeld : public TEEEintrag
{
public:
    TEEEPaarFeld(TEEListing &listing, const QString &caption, const QString &firstLabel,
                 const QString &secondLabel);
    QLabel *Label;
    QLabel *FirstLabel;
    QLineEdit *FirstEdit;
    QLabel *SecondLabel;
    QLineEdit *SecondEdit;
};

// Integer pair: only the edit that finished editing is read and written; no reload, so the
// typed text stays.
class TEEEIntPaar : public TEEEPaarFeld
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static TEEEIntPaar &AddRow(TEEListing &listing, const QString &caption,
                               const QString &firstLabel, const QString &secondLabel, GetA getA,
                               SetA setA, GetB getB, SetB setB)
    {
        return *new TEEEIntPaar(listing, caption, firstLabel, secondLabel,
                                {ee_detail::MakeGetter<int32_t, T>(std::move(getA)),
                                 ee_detail::MakeSetter<int32_t, T>(std::move(setA))},
                                {ee_detail::MakeGetter<int32_t, T>(std::move(getB)),
                                 ee_detail::MakeSetter<int32_t, T>(std::move(setB))});
    }
    TEEEIntPaar(TEEListing &listing, const QString &caption, const QString &firstLabel,
                const QString &secondLabel, TEEAccess<int32_t> first, TEEAccess<int32_t> second);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<int32_t> first_;
    TEEAccess<int32_t> second_;
};

// Real pair: like the integer pair, but both fields are reloaded after every edit, so a
// rejected text gives way to the instrument's value.
class TEEERealPaar : public TEEEPaarFeld
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static TEEERealPaar &AddRow(TEEListing &listing, const QString &caption,
                                const QString &firstLabel, const QString &secondLabel, GetA getA,
                                SetA setA, GetB getB, SetB setB)
    {
        return *new TEEERealPaar(listing, caption, firstLabel, secondLabel,
                                 {ee_detail::MakeGetter<double, T>(std::move(getA)),
                                  ee_detail::MakeSetter<double, T>(std::move(setA))},
                                 {ee_detail::MakeGetter<double, T>(std::move(getB)),
                                  ee_detail::MakeSetter<double, T>(std::move(setB))});
    }
    TEEERealPaar(TEEListing &listing, const QString &caption, const QString &firstLabel,
                 const QString &secondLabel, TEEAccess<double> first, TEEAccess<double> second);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<double> first_;
    TEEAccess<double> second_;
};

// One number field.
class TEEEEinfachFeld : public TEEEintrag
{
public:
    TEEEEinfachFeld(TEEListing &listing, const QString &caption);
    QLabel *Label;
    QLineEdit *Edit;
};

// Integer field: an accepted number is written and shown back; a rejected text stays.
class TEEEIntFeld : public TEEEEinfachFeld
{
public:
    template <class T, class Get, class Set>
    static TEEEIntFeld &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEEIntFeld(listing, caption,
                                {ee_detail::MakeGetter<int32_t, T>(std::move(get)),
                                 ee_detail::MakeSetter<int32_t, T>(std::move(set))});
    }
    TEEEIntFeld(TEEListing &listing, const QString &caption, TEEAccess<int32_t> value);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<int32_t> value_;
};

// Real field: as the integer field, with "." or "," as decimal separator.
class TEEERealFeld : public TEEEEinfachFeld
{
public:
    template <class T, class Get, class Set>
    static TEEERealFeld &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEERealFeld(listing, caption,
                                 {ee_detail::MakeGetter<double, T>(std::move(get)),
                                  ee_detail::MakeSetter<double, T>(std::move(set))});
    }
    TEEERealFeld(TEEListing &listing, const QString &caption, TEEAccess<double> value);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<double> value_;
};

// Two captioned number fields on one row (a range from and to).
class TEEEDoppelFeld : public TEEEintrag
{
public:
    TEEEDoppelFeld(TEEListing &listing, const QString &firstCaption, const QString &secondCaption);
    QLabel *FirstLabel;
    QLineEdit *FirstEdit;
    QLabel *SecondLabel;
    QLineEdit *SecondEdit;
};

// Integer double field: editing either edit writes both that convert, first then second.
class TEEEIntDoppel : public TEEEDoppelFeld
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static TEEEIntDoppel &AddRow(TEEListing &listing, const QString &firstCaption,
                                 const QString &secondCaption, GetA getA, SetA setA, GetB getB,
                                 SetB setB)
    {
        return *new TEEEIntDoppel(listing, firstCaption, secondCaption,
                                  {ee_detail::MakeGetter<int32_t, T>(std::move(getA)),
                                   ee_detail::MakeSetter<int32_t, T>(std::move(setA))},
                                  {ee_detail::MakeGetter<int32_t, T>(std::move(getB)),
                                   ee_detail::MakeSetter<int32_t, T>(std::move(setB))});
    }
    TEEEIntDoppel(TEEListing &listing, const QString &firstCaption, const QString &secondCaption,
                  TEEAccess<int32_t> first, TEEAccess<int32_t> second);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<int32_t> first_;
    TEEAccess<int32_t> second_;
};

// Real double field.
class TEEERealDoppel : public TEEEDoppelFeld
{
public:
    template <class T, class GetA, class SetA, class GetB, class SetB>
    static TEEERealDoppel &AddRow(TEEListing &listing, const QString &firstCaption,
                                  const QString &secondCaption, GetA getA, SetA setA, GetB getB,
                                  SetB setB)
    {
        return *new TEEERealDoppel(listing, firstCaption, secondCaption,
                                   {ee_detail::MakeGetter<double, T>(std::move(getA)),
                                    ee_detail::MakeSetter<double, T>(std::move(setA))},
                                   {ee_detail::MakeGetter<double, T>(std::move(getB)),
                                    ee_detail::MakeSetter<double, T>(std::move(setB))});
    }
    TEEERealDoppel(TEEListing &listing, const QString &firstCaption, const QString &secondCaption,
                   TEEAccess<double> first, TEEAccess<double> second);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

private:
    TEEAccess<double> first_;
    TEEAccess<double> second_;
};

// A check box.
class TEEEAuswahlFeld : public TEEEintrag
{
public:
    template <class T, class Get, class Set>
    static TEEEAuswahlFeld &AddRow(TEEListing &listing, const QString &caption,
                                   const QString &checkText, Get get, Set set)
    {
        return *new TEEEAuswahlFeld(listing, caption, checkText,
                                    {ee_detail::MakeGetter<bool, T>(std::move(get)),
                                     ee_detail::MakeSetter<bool, T>(std::move(set))});
    }
    TEEEAuswahlFeld(TEEListing &listing, const QString &caption, const QString &checkText,
                    TEEAccess<bool> flag);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;

    QLabel *Label;
    QCheckBox *CheckBox;

private:
    TEEAccess<bool> flag_;
};

// A colour as "$BBGGRR" text with a swatch and a colour dialog. The shared colour index is set
// to ColorIndex before every getter or setter call, so one accessor pair can serve numbered
// colours; AddRow returns the row for that reason.
class TEEEFarbe : public TEEEintrag
{
public:
    static constexpr TColor SwatchBrush = 0x004080FF;
    static constexpr TColor SwatchPen = 0x00B3ADAB;

    template <class T, class Get, class Set>
    static TEEEFarbe &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEEFarbe(listing, caption,
                              {ee_detail::MakeColorGetter<T>(std::move(get)),
                               ee_detail::MakeColorSetter<T>(std::move(set))});
    }
    TEEEFarbe(TEEListing &listing, const QString &caption, TEEAccess<TColor> color);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;
    // The colour dialog; OK writes the chosen colour.
    void ChooseColor();

    QLabel *Label;
    QLineEdit *Edit;
    TEEClickShape *Swatch;
    QToolButton *ArrowButton;
    // The colour the dialog opens with.
    TColor DialogColor = 0;

private:
    void SetColor(TColor c);
    TEEAccess<TColor> color_;
};

// A font: its name and size in two edits, its colour in a swatch, the font dialog on the arrow
// button and the colour dialog on the swatch. The row keeps a working font of its own and hands
// it to the setter whole.
class TEEEFont : public TEEEintrag
{
public:
    template <class T, class Get, class Set>
    static TEEEFont &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEEFont(listing, caption,
                             {ee_detail::MakeGetter<TFontDesc, T>(std::move(get)),
                              ee_detail::MakeSetter<TFontDesc, T>(std::move(set))});
    }
    TEEEFont(TEEListing &listing, const QString &caption, TEEAccess<TFontDesc> font);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;
    void ChooseFont();
    void ChooseColor();

    QLabel *Label;
    QLineEdit *NameEdit;
    QLineEdit *SizeEdit;
    TEEClickShape *Swatch;
    QToolButton *ArrowButton;
    // The font the dialogs start from and the setter receives.
    TFontDesc WorkingFont;

private:
    void Store();
    TEEAccess<TFontDesc> font_;
};

// A read-only help text of a given height; the row is disabled.
class TEEEBeschreibung : public TEEEintrag
{
public:
    static TEEEBeschreibung &AddRow(TEEListing &listing, int height, const QString &text);
    TEEEBeschreibung(TEEListing &listing, int height, const QString &text);
    QPlainTextEdit *Memo;
};

// A file name with a save dialog titled "Dateiname". A file chosen inside the project folder is
// stored by its bare name, any other with its full path.
class TEEEDateiauswahl : public TEEEintrag
{
public:
    template <class T, class Get, class Set>
    static TEEEDateiauswahl &AddRow(TEEListing &listing, const QString &caption, Get get, Set set)
    {
        return *new TEEEDateiauswahl(listing, caption,
                                     {ee_detail::MakeTextGetter<T>(std::move(get)),
                                      ee_detail::MakeTextSetter<T>(std::move(set))});
    }
    TEEEDateiauswahl(TEEListing &listing, const QString &caption, TEEAccess<QString> text);
    void LoadFrom(TQXElement &instrument) override;
    void Apply(QObject *sender) override;
    void ChooseFile();

    QLabel *Label;
    QLineEdit *Edit;
    QToolButton *ArrowButton;
    // The file name as last loaded or written.
    QString Text;
    // The working directory when the row was built; the dialog opens there while no project
    // folder is known.
    QString InitialFolder;

private:
    TEEAccess<QString> text_;
};
