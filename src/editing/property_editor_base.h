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

#include "instruments/instrument.h"
#include "project/section_entries.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class PropertyRow;
class PropertyListing;
class PropertyForm;

// The property panel: for each instrument kind one listing (a column of rows in a scroll box of
// its own), built once at start-up from the kind's getter and setter pairs and bound to the
// selected instrument while it is shown. A row reads the instrument in loadFrom and writes to
// the current instrument as soon as editing of its field is done; there is no OK button.
//
// The class has no fields: its operations work on one program-wide state (the listing table,
// the current kind and instrument, the host panel). GUI thread only.
//
// A kind builds its listing once:
//
//   PropertyListing &l = PropertyEditor::createListing(ekNumericDisp);
//   HeadingRow::addRow(l, "Numerische Digitalanzeige");
//   IntegerRow::addRow<NumericDisplay>(l, "Nachkommastellen", &NumericDisplay::getDecimals,
//                                       &NumericDisplay::setDecimals);
//
// The edit mode calls showFor after a click on one instrument and hidePanel on every press on
// the canvas, drag, delete and mode change.
class PropertyEditor
{
public:
    static constexpr const char *NoListingMessage = "EEInit in Unit uInit nicht aufgerufen!";

    // A new listing, registered for the kind and kept until the program ends (or until
    // destroyListings). Rows added to it are placed from the top.
    static PropertyListing &createListing(int32_t kind);
    // Enters a listing in the table (replacing one registered for the kind before); the kind
    // becomes the current kind. The caller keeps ownership; a listing unregisters itself when
    // it is destroyed.
    static void registerListing(PropertyListing &listing, int32_t kind);
    static PropertyListing *listingFor(int32_t kind);

    // Shows the panel with the listing of the instrument's kind, filled from the instrument.
    // A field still being edited in the column shown before is applied to the instrument it
    // was shown for before anything changes.
    static void showFor(Instrument *instrument);
    // Applies the field being edited, then hides the panel; nothing when it is hidden.
    static void hidePanel();
    // Fills the rows again when the panel shows this instrument, after it was changed from
    // elsewhere (moved by the edit mode), so that no field holds an old value to write back.
    static void reloadFor(Instrument *instrument);
    // Places the visible rows of the current listing one below the other; hidden rows take no
    // room. For kinds that hide some of their rows.
    static void restack();

    static bool panelShown();
    // The instrument that rows write to; null when none was shown or it has been destroyed.
    static Instrument *currentInstrument();
    static int32_t currentKind();
    static PropertyListing *currentListing();

    // The form hosting the listings' boxes, and through it the panel that showFor shows and
    // hidePanel hides (the form's parent). Called by PropertyForm, which adopts the boxes of the
    // listings made before it; without a form the boxes have no parent and only the shown state
    // is kept.
    static void attachForm(PropertyForm *form);
    static void detachForm(PropertyForm *form);
    static PropertyForm *form();

    // Shows a message to the user; tests replace it. The default opens a message box.
    static std::function<void(const QString &)> showMessage;

    // Destroys the listings made by createListing and forgets the current instrument. The
    // program keeps its listings to the end; tests start afresh with this.
    static void destroyListings();

protected:
    PropertyEditor() = default;
};

// One instrument kind's column of rows. Its m_rowBox (a scroll box filling the property form,
// colour $F0F0F0, no horizontal scroll bar) holds a content widget with the rows at fixed
// places; the rows are Qt children of it. The listing owns the m_rowBox until the box is
// adopted by the property form, which then takes it (and the rows) with it when it goes; the
// listing is empty from then on.
class PropertyListing : public PropertyEditor
{
public:
    static constexpr int RowWidth = 380;
    static constexpr BgrColor BoxColor = 0xF0F0F0;

    PropertyListing();
    ~PropertyListing();
    PropertyListing(const PropertyListing &) = delete;
    PropertyListing &operator=(const PropertyListing &) = delete;

    // The rows in creation order.
    std::vector<PropertyRow *> m_entries;
    QPointer<QScrollArea> m_rowBox;
    // The top of the next new row.
    int m_runningHeight = 0;

    // The parent of the rows inside m_rowBox.
    QWidget *rows() const;
    // Fills every row from the instrument.
    void loadFrom(Instrument &instrument);
    // Restack for this listing.
    void restackRows();

private:
    friend class PropertyRow;
    void join(PropertyRow &row, int height);
    void fitRows(int height);
    QMetaObject::Connection m_boxGone;
};

// Getter and setter of one setting, bound to the kind (not to an object): each call names the
// instrument. Calling them with an instrument of another kind is a programming error.
namespace ee_detail {

template <class V> using Getter = std::function<std::optional<V>(Instrument &)>;
template <class V> using Setter = std::function<void(Instrument &, const V &)>;

template <class T> T *checkedCast(Instrument &instrument)
{
    T *typed = dynamic_cast<T *>(&instrument);
    assert(typed != nullptr && "property row used with an instrument of another kind");
    return typed;
}

template <class V, class T, class Get> Getter<V> makeGetter(Get get)
{
    static_assert(std::is_base_of_v<Instrument, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the instrument");
    static_assert(std::is_convertible_v<std::invoke_result_t<Get &, T &>, V>,
                  "getter returns the wrong type for this row");
    return [get = std::move(get)](Instrument &instrument) -> std::optional<V> {
        T *typed = checkedCast<T>(instrument);
        if (typed == nullptr)
            return std::nullopt;
        return static_cast<V>(std::invoke(get, *typed));
    };
}

template <class V, class T, class Set> Setter<V> makeSetter(Set set)
{
    static_assert(std::is_base_of_v<Instrument, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Set &, T &, const V &>,
                  "setter must be callable with the instrument and the value");
    return [set = std::move(set)](Instrument &instrument, const V &value) {
        if (T *typed = checkedCast<T>(instrument))
            std::invoke(set, *typed, value);
    };
}

// Text accessors may use QString or UTF-8 std::string (std::string_view, const char *).
template <class T, class Get> Getter<QString> makeTextGetter(Get get)
{
    static_assert(std::is_base_of_v<Instrument, T>, "property rows bind to instrument kinds");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the instrument");
    using R = std::invoke_result_t<Get &, T &>;
    static_assert(std::is_convertible_v<R, std::string_view> || std::is_convertible_v<R, QString>,
                  "text getter must return a UTF-8 string or a QString");
    return [get = std::move(get)](Instrument &instrument) -> std::optional<QString> {
        T *typed = checkedCast<T>(instrument);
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

template <class T, class Set> Setter<QString> makeTextSetter(Set set)
{
    static_assert(std::is_base_of_v<Instrument, T>, "property rows bind to instrument kinds");
    constexpr bool takesQString = std::is_invocable_v<Set &, T &, const QString &>;
    static_assert(takesQString || std::is_invocable_v<Set &, T &, const std::string &>,
                  "text setter must take a QString or a UTF-8 string");
    return [set = std::move(set)](Instrument &instrument, const QString &text) {
        T *typed = checkedCast<T>(instrument);
        if (typed == nullptr)
            return;
        if constexpr (takesQString)
            std::invoke(set, *typed, text);
        else
            std::invoke(set, *typed, text.toStdString());
    };
}

// Colour accessors either read the shared colour index or take the index as their last
// argument: get(T&, int32_t index), set(T&, int32_t index, BgrColor).
template <class T, class Get> Getter<BgrColor> makeColorGetter(Get get)
{
    if constexpr (std::is_invocable_v<Get &, T &, int32_t>) {
        return makeGetter<BgrColor, T>(
            [get = std::move(get)](T &o) { return std::invoke(get, o, sharedColorIndex()); });
    } else {
        return makeGetter<BgrColor, T>(std::move(get));
    }
}

template <class T, class Set> Setter<BgrColor> makeColorSetter(Set set)
{
    if constexpr (std::is_invocable_v<Set &, T &, int32_t, BgrColor>) {
        return makeSetter<BgrColor, T>([set = std::move(set)](T &o, BgrColor c) {
            std::invoke(set, o, sharedColorIndex(), c);
        });
    } else {
        return makeSetter<BgrColor, T>(std::move(set));
    }
}

} // namespace ee_detail

// A getter and setter pair of one value type.
template <class V> struct RowAccess
{
    ee_detail::Getter<V> get;
    ee_detail::Setter<V> set;
};

// One row of a listing: a panel 380 pixels wide at Left 0, placed below the rows before it, in
// its parent's colour unless its class sets one. The row never keeps an instrument: loadFrom
// reads the one it is given and writing goes to PropertyEditor::currentInstrument().
class PropertyRow : public QFrame
{
public:
    static constexpr int DefaultHeight = 40;

    PropertyRow(PropertyListing &listing, int height);

    // Copied into the shared colour index before a colour row calls its getter or setter.
    int32_t m_colorIndex = 0;

    // Fills the row's fields from the instrument; headings, lines and help texts have nothing.
    virtual void loadFrom(Instrument &instrument);
    // Writes the field that finished editing (sender) to the current instrument; the rows with
    // number fields or check boxes implement it.
    virtual void apply(QObject *sender);

protected:
    static Instrument *current() { return PropertyEditor::currentInstrument(); }
    // Gives the row a colour of its own instead of its parent's.
    void setRowColor(BgrColor color);

    QLabel *addLabel(const QString &text, int left, int top, int width, int height);
    QLineEdit *addEdit(const QString &text, int left, int top, int width, int height);
    QCheckBox *addCheckBox(const QString &text, int left, int top, int width, int height);
    // The 28 x 28 button with the "arrow" picture that opens a dialog.
    QToolButton *addArrowButton(int left, int top);
    // Editing done (Enter or focus loss) in the edit calls Apply with the edit as sender.
    void applyOnEditingDone(QLineEdit *edit);
};
