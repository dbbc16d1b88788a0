#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "instruments/uQXControls.h"
#include "project/uFileLoaderEntries.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class TEEEintrag;
class TEEListing;
class TPropertyForm;

// The property panel: for each instrument kind one listing (a column of rows in a scroll box of
// its own), built once at start-up from the kind's getter and setter pairs and bound to the
// selected instrument while it is shown. A row reads the instrument in LoadFrom and writes to
// the current instrument as soon as editing of its field is done; there is no OK button.
//
// The class has no fields: its operations work on one program-wide state (the listing table,
// the current kind and instrument, the host panel). GUI thread only.
//
// A kind builds its listing once:
//
//   TEEListing &l = TPropertyEditor::CreateListing(ekNumericDisp);
//   TEEETitel::AddRow(l, "Numerische Digitalanzeige");
//   TEEEIntFeld::AddRow<TQXNumericDisp>(l, "Nachkommastellen", &TQXNumericDisp::GetDecimals,
//                                       &TQXNumericDisp::SetDecimals);
//
// The edit mode calls ShowFor after a click on one instrument and HidePanel on every press on
// the canvas, drag, delete and mode change.
class TPropertyEditor
{
public:
    static constexpr const char *NoListingMessage = "EEInit in Unit uInit nicht aufgerufen!";

    // A new listing, registered for the kind and kept until the program ends (or until
    // DestroyListings). Rows added to it are placed from the top.
    static TEEListing &CreateListing(int32_t kind);
    // Enters a listing in the table (replacing one registered for the kind before); the kind
    // becomes the current kind. The caller keeps ownership; a listing unregisters itself when
    // it is destroyed.
    static void RegisterListing(TEEListing &listing, int32_t kind);
    static TEEListing *ListingFor(int32_t kind);

    // Shows the panel with the listing of the instrument's kind, filled from the instrument.
    // A field still being edited in the column shown before is applied to the instrument it
    // was shown for before anything changes.
    static void ShowFor(TQXElement *instrument);
    // Applies the field being edited, then hides the panel; nothing when it is hidden.
    static void HidePanel();
    // Places the visible rows of the current listing one below the other; hidden rows take no
    // room. For kinds that hide some of their rows.
    static void Restack();

    static bool PanelShown();
    // The instrument that rows write to; null when none was shown or it has been destroyed.
    static TQXElement *CurrentInstrument();
    static int32_t CurrentKind();
    static TEEListing *CurrentListing();

    // The form hosting the listings' boxes, and through it the panel that ShowFor shows and
    // HidePanel hides (the form's parent). Called by TPropertyForm, which adopts the boxes of the
    // listings made before it; without a form the boxes have no parent and only the shown state
    // is kept.
    static void AttachForm(TPropertyForm *form);
    static void DetachForm(TPropertyForm *form);
    static TPropertyForm *Form();

    // Shows a message to the user; tests replace it. The default opens a message box.
    static std::function<void(const QString &)> ShowMessage;

    // Destroys the listings made by CreateListing and forgets the current instrument. The
    // program keeps its listings to the end; tests start afresh with this.
    static void DestroyListings();

protected:
    TPropertyEditor() = default;
};

// One instrument kind's column of rows. Its RowBox (a scroll box filling the property form,
// colour $F0F0F0, no horizontal scroll bar) holds a content widget with the rows at fixed
// places; the rows are Qt children of it. The listing owns the RowBox until the box is
// adopted by the property form, which then takes it (and the rows) with it when it goes; the
// listing is empty from then on.
class TEEListing : public TPropertyEditor
{
public:
    static constexpr int RowWidth = 380;
    static constexpr TColor BoxColor = 0xF0F0F0;

    TEEListing();
    ~TEEListing();
    TEEListing(const TEEListing &) = delete;
    TEEListing &operator=(const TEEListing &) = delete;

    // The rows in creation order.
    std::vector<TEEEintrag *> Entries;
    QPointer<QScrollArea> RowBox;
    // The top of the next new row.
    int RunningHeight = 0;

    // The parent of the rows inside RowBox.
    QWidget *Rows() const;
    // Fills every row from the instrument.
    void LoadFrom(TQXElement &instrument);
    // Restack for this listing.
    void RestackRows();

private:
    friend class TEEEintrag;
    void Join(TEEEintrag &row, int height);
    void FitRows(int height);
    QMetaObject::Connection boxGone_;
};

// Getter and setter of one setting, bound to the kind (not to an object): each call names the
// instrument. Calling them with an instrument of another kind is a programming error.
namespace ee_detail {

template <class V> using TGetter = std::function<std::optional<V>(TQXElement &)>;
template <class V> using TSetter = std::function<void(TQXElement &, const V &)>;

template <class T> T *CheckedCast(TQXElement &instrument)
{
    T *typed = dynamic_cast<T *>(&instrument);
    assert(typed != nullptr && "property row used with an instrument of another kind");
    return typed;
}

template <class V, class T, class Get> TGetter<V> MakeGetter(Get get)
{
    static_assert(std::is_base_of_v<TQXElement, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the instrument");
    static_assert(std::is_convertible_v<std::invoke_result_t<Get &, T &>, V>,
                  "getter returns the wrong type for this row");
    return [get = std::move(get)](TQXElement &instrument) -> std::optional<V> {
        T *typed = CheckedCast<T>(instrument);
        if (typed == nullptr)
            return std::nullopt;
        return static_cast<V>(std::invoke(get, *typed));
    };
}

template <class V, class T, class Set> TSetter<V> MakeSetter(Set set)
{
    static_assert(std::is_base_of_v<TQXElement, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Set &, T &, const V &>,
                  "setter must be callable with the instrument and the value");
    return [set = std::move(set)](TQXElement &instrument, const V &value) {
        if (T *typed = CheckedCast<T>(instrument))
            std::invoke(set, *typed, value);
    };
}

// Text accessors may use QString or UTF-8 std::string (std::string_view, const char *).
template <class T, class Get> TGetter<QString> MakeTextGetter(Get get)
{
    static_assert(std::is_base_of_v<TQXElement, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the instrument");
    using R = std::invoke_result_t<Get &, T &>;
    static_assert(std::is_convertible_v<R, std::string_view> || std::is_convertible_v<R, QString>,
                  "text getter must return a UTF-8 string or a QString");
    return [get = std::move(get)](TQXElement &instrument) -> std::optional<QString> {
        T *typed = CheckedCast<T>(instrument);
        if (typed == nullptr)
            return std::nullopt;
        if constexpr (std::is_convertible_v<R, std::string_view>) {
            const std::string_view text = std::invoke(get, *typed);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        } else {
            return QString(std::invoke(get, *typed));
        }
    };
}

template <class T, class Set> TSetter<QString> MakeTextSetter(Set set)
{
    static_assert(std::is_base_of_v<TQXElement, T>, "property rows bind to instrument kinds");
    constexpr bool takesQString = std::is_invocable_v<Set &, T &, const QString &>;
    static_assert(takesQString || std::is_invocable_v<Set &, T &, const std::string &>,
                  "text setter must take a QString or a UTF-8 string");
    return [set = std::move(set)](TQXElement &instrument, const QString &text) {
        T *typed = CheckedCast<T>(instrument);
        if (typed == nullptr)
            return;
        if constexpr (takesQString)
            std::invoke(set, *typed, text);
        else
            std::invoke(set, *typed, text.toStdString());
    };
}

// Colour accessors either read the shared colour index or take the index as their last
// argument: get(T&, int32_t index), set(T&, int32_t index, TColor).
template <class T, class Get> TGetter<TColor> MakeColorGetter(Get get)
{
    if constexpr (std::is_invocable_v<Get &, T &, int32_t>) {
        return MakeGetter<TColor, T>(
            [get = std::move(get)](T &o) { return std::invoke(get, o, SharedColorIndex()); });
    } else {
        return MakeGetter<TColor, T>(std::move(get));
    }
}

template <class T, class Set> TSetter<TColor> MakeColorSetter(Set set)
{
    if constexpr (std::is_invocable_v<Set &, T &, int32_t, TColor>) {
        return MakeSetter<TColor, T>(
            [set = std::move(set)](T &o, TColor c) { std::invoke(set, o, SharedColorIndex(), c); });
    } else {
        return MakeSetter<TColor, T>(std::move(set));
    }
}

} // namespace ee_detail

// A getter and setter pair of one value type.
template <class V> struct TEEAccess
{
    ee_detail::TGetter<V> Get;
    ee_detail::TSetter<V> Set;
};

// One row of a listing: a panel 380 pixels wide at Left 0, placed below the rows before it, in
// its parent's colour unless its class sets one. The row never keeps an instrument: LoadFrom
// reads the one it is given and writing goes to TPropertyEditor::CurrentInstrument().
class TEEEintrag : public QFrame
{
public:
    static constexpr int DefaultHeight = 40;

    TEEEintrag(TEEListing &listing, int height);

    // Copied into the shared colour index before a colour row calls its getter or setter.
    int32_t ColorIndex = 0;

    // Fills the row's fields from the instrument; headings, lines and help texts have nothing.
    virtual void LoadFrom(TQXElement &instrument);
    // Writes the field that finished editing (sender) to the current instrument; the rows with
    // number fields or check boxes implement it.
    virtual void Apply(QObject *sender);

protected:
    static TQXElement *Current() { return TPropertyEditor::CurrentInstrument(); }
    // Gives the row a colour of its own instead of its parent's.
    void SetRowColor(TColor color);

    QLabel *AddLabel(const QString &text, int left, int top, int width, int height);
    QLineEdit *AddEdit(const QString &text, int left, int top, int width, int height);
    QCheckBox *AddCheckBox(const QString &text, int left, int top, int width, int height);
    // The 28 x 28 button with the "arrow" picture that opens a dialog.
    QToolButton *AddArrowButton(int left, int top);
    // Editing done (Enter or focus loss) in the edit calls Apply with the edit as sender.
    void ApplyOnEditingDone(QLineEdit *edit);
};
