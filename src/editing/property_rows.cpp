/*
 * Builds the rows of the property panel and moves values between their fields and an instrument
 * through getter and setter pairs. A constructor lays out the fields and connects them to apply.
 * loadFrom fills them without triggering a write; a finished edit or a toggled box runs apply,
 * which converts the text where needed and calls the setter on the current instrument. The row
 * kinds differ in what follows a write: some read the value back into the field, others leave the
 * typed text standing. Number text that does not convert is not passed to a setter.
 */
#include "editing/property_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include "core/conversions.h"
#include "instruments/colors.h"
#include "instruments/pictures.h"

namespace {

QString intText(int32_t value)
{
    return QString::number(value);
}

// An empty result means the text is no valid integer. Callers then leave the instrument as it is,
// so a mistyped field does not turn into a 0.
std::optional<int32_t> readInt(const QLineEdit *edit)
{
    bool ok = false;
    const int32_t value = stringToIntCheck(edit->text().toStdString(), ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Empty when the number could not be turned into text; loadReal then keeps what the field showed.
std::optional<QString> realText(double value)
{
    bool ok = false;
    const std::string text = floatToStringCheck(value, ok);
    return ok ? std::optional<QString>(QString::fromStdString(text)) : std::nullopt;
}

std::optional<double> readReal(const QLineEdit *edit)
{
    bool ok = false;
    const double value = stringToFloatCheck(edit->text().toStdString(), ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// The getter returns nothing for an instrument of another kind, and the field then keeps its text.
// setText does not emit editingFinished, so filling an edit needs no signal blocker, unlike a
// check box.
void loadInt(QLineEdit *edit, const RowAccess<int32_t> &access, Instrument &instrument)
{
    if (const auto value = access.get(instrument))
        edit->setText(intText(*value));
}

void loadReal(QLineEdit *edit, const RowAccess<double> &access, Instrument &instrument)
{
    if (const auto value = access.get(instrument))
        if (const auto text = realText(*value))
            edit->setText(*text);
}

void loadText(QLineEdit *edit, const RowAccess<QString> &access, Instrument &instrument)
{
    if (const auto text = access.get(instrument))
        edit->setText(*text);
}

// Converts the edit and, if it converts, writes it; true when written.
template <class V, class Read>
bool store(const QLineEdit *edit, const RowAccess<V> &access, Instrument &instrument, Read read)
{
    // True says that the text converted and the setter was called, not that the instrument kept
    // the number. If 500 is typed and a setter limits it to 100, the result is still true; callers
    // that care read the value back.
    const std::optional<V> value = read(edit);
    if (!value)
        return false;
    access.set(instrument, *value);
    return true;
}

// Rows are laid out at fixed places; a text longer than its place still shows in full.
void placeGrowing(QWidget *w, int left, int top, int width, int height)
{
    // In a place 130 wide, a text needing 170 gets 170 and a text needing 90 keeps 130. The hint
    // reflects text and font at the time of the call, so a widget must be placed again after
    // either changes.
    w->setGeometry(left, top, std::max(width, w->sizeHint().width()), height);
}

} // namespace

// ---- PropertyRow ----

PropertyRow::PropertyRow(PropertyListing &listing, int height) : QFrame(listing.rows())
{
    setFrameShape(QFrame::NoFrame);
    listing.join(*this, height);
    // A child added to a parent that is already visible stays hidden until it is shown, so a row
    // added late would otherwise be missing.
    show();
}

void PropertyRow::loadFrom(Instrument &) {}

void PropertyRow::apply(QObject *) {}

void PropertyRow::setRowColor(BgrColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(color));
    setPalette(pal);
    // Without this the palette colour would be set but not painted, and the parent's colour would
    // still show.
    setAutoFillBackground(true);
}

QLabel *PropertyRow::addLabel(const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeGrowing(label, left, top, width, height);
    return label;
}

QLineEdit *PropertyRow::addEdit(const QString &text, int left, int top, int width, int height)
{
    auto *edit = new QLineEdit(text, this);
    edit->setGeometry(left, top, width, height);
    return edit;
}

QCheckBox *PropertyRow::addCheckBox(const QString &text, int left, int top, int width, int height)
{
    auto *box = new QCheckBox(text, this);
    placeGrowing(box, left, top, width, height);
    // toggled also fires when code changes the state, so a loadFrom must wrap setChecked in a
    // signal blocker. apply is virtual, and the lambda runs only on later signals, when the row is
    // fully built, so the subclass's version is called.
    connect(box, &QCheckBox::toggled, this, [this, box] { apply(box); });
    return box;
}

// Clicks are not connected here; the row that adds the button has to do that. The 24 pixel icon
// leaves 2 pixels on each side.
QToolButton *PropertyRow::addArrowButton(int left, int top)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("ArrowButton"));
    button->setGeometry(left, top, 28, 28);
    button->setIcon(QIcon(QPixmap::fromImage(loadPicture(QStringLiteral("arrow")))));
    button->setIconSize(QSize(24, 24));
    return button;
}

void PropertyRow::applyOnEditingDone(QLineEdit *edit)
{
    // The edit passes itself on as sender, which rows with two fields compare to see which one was
    // left. The row is the context object, so the connection ends with it.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { apply(edit); });
}

// ---- headings, lines and help texts ----

HeadingRow &HeadingRow::addRow(PropertyListing &listing, const QString &caption)
{
    // There is no matching delete: the row is a Qt child of the listing's content widget and goes
    // with it. The reference is for further set-up only.
    return *new HeadingRow(listing, caption);
}

HeadingRow::HeadingRow(PropertyListing &listing, const QString &caption)
    : PropertyRow(listing, DefaultHeight)
{
    setObjectName(QStringLiteral("TEEETitel"));
    m_label = addLabel(caption, 10, 10, 200, 20);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    // addLabel measured the caption in the normal font. Bold text is usually wider, so the label
    // is placed again; otherwise a long heading could be cut off.
    placeGrowing(m_label, 10, 10, 200, 20);
}

SeparatorRow &SeparatorRow::addRow(PropertyListing &listing)
{
    return *new SeparatorRow(listing);
}

SeparatorRow::SeparatorRow(PropertyListing &listing) : PropertyRow(listing, 1)
{
    setObjectName(QStringLiteral("TEEELinie"));
    m_line = new RectangleShape(this);
    m_line->setGeometry(10, 0, 350, 1);
    // Pen and brush get the same grey, so the outline does not stand out from the filling.
    m_line->setPenColor(0xC0C0C0);
    m_line->setBrushColor(0xC0C0C0);
}

HelpTextRow &HelpTextRow::addRow(PropertyListing &listing, int height, const QString &text)
{
    return *new HelpTextRow(listing, height, text);
}

HelpTextRow::HelpTextRow(PropertyListing &listing, int height, const QString &text)
    : PropertyRow(listing, height)
{
    setObjectName(QStringLiteral("TEEEBeschreibung"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setGeometry(6, 10, 360, height);
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setWordWrapMode(QTextOption::WordWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The memo takes the row's colour; its text stays readable although the row is disabled.
    QPalette pal = m_memo->palette();
    // The colour is read once, during construction. A setRowColor called later would not reach the
    // memo, whose Base colour is set explicitly below.
    const QColor background = palette().color(QPalette::Window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Text, QColor(0x50, 0x50, 0x50));
    }
    m_memo->setPalette(pal);
    QString lines = text;
    // The pairs must go first. Replacing single carriage returns first would turn "a\r\nb" into
    // "a\n\nb" and show an empty line between the two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_memo->setPlainText(lines);
    // This disables the memo along with the row, so it takes no focus and its text cannot be
    // selected.
    setEnabled(false);
}

// ---- text fields ----

TextRow::TextRow(PropertyListing &listing, const QString &caption, RowAccess<QString> text)
    : PropertyRow(listing, DefaultHeight), m_text(std::move(text))
{
    setObjectName(QStringLiteral("TEEEZeichenfeld"));
    m_label = addLabel(QStringLiteral("Zeichenfeld"), 10, 10, 130, 20);
    m_edit = addEdit(QStringLiteral("Input1"), 140, 7, 220, 20);
    m_label->setText(caption);
    // The label was sized for its first text, so the real caption needs a new placing.
    placeGrowing(m_label, 10, 10, 130, 20);
    applyOnEditingDone(m_edit);
}

void TextRow::loadFrom(Instrument &instrument)
{
    loadText(m_edit, m_text, instrument);
}

// With one field the sender does not matter. The text goes to the setter as typed, an empty one
// included, and is not read back: if the setter alters it, the edit shows that only after the next
// loadFrom.
void TextRow::apply(QObject *)
{
    if (Instrument *instrument = current())
        m_text.set(*instrument, m_edit->text());
}

FormulaRow::FormulaRow(PropertyListing &listing, RowAccess<QString> text)
    : PropertyRow(listing, DefaultHeight), m_text(std::move(text))
{
    setObjectName(QStringLiteral("TEEEEingang"));
    m_label = addLabel(QStringLiteral("Signaleingang"), 10, 10, 130, 20);
    // The sign takes 128 to 136, just before the edit at 140. It lies over the right end of the
    // caption's place, so the caption text has to end before 128.
    m_equalsLabel = addLabel(QStringLiteral("="), 128, 10, 8, 20);
    m_edit = addEdit(QString(), 140, 7, 220, 20);
    applyOnEditingDone(m_edit);
}

void FormulaRow::loadFrom(Instrument &instrument)
{
    loadText(m_edit, m_text, instrument);
}

void FormulaRow::apply(QObject *)
{
    // The formula is not checked here; an invalid one reaches the setter like any other text.
    if (Instrument *instrument = current())
        m_text.set(*instrument, m_edit->text());
}

TextWithCheckRow::TextWithCheckRow(PropertyListing &listing, const QString &caption,
                                   const QString &checkText, RowAccess<QString> text,
                                   RowAccess<bool> flag)
    : PropertyRow(listing, DefaultHeight), m_text(std::move(text)), m_flag(std::move(flag))
{
    setObjectName(QStringLiteral("TEEEZeichenUAuswahl"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    // The edit ends at 290 and the box takes 300 to 360, so the row closes at the same right edge
    // as a plain text row (140 + 220).
    m_edit = addEdit(QString(), 140, 7, 150, 20);
    m_checkBox = addCheckBox(QStringLiteral("Aktiv"), 300, 9, 60, 20);
    m_checkBox->setText(checkText);
    placeGrowing(m_checkBox, 300, 9, 60, 20);
    applyOnEditingDone(m_edit);
}

void TextWithCheckRow::loadFrom(Instrument &instrument)
{
    loadText(m_edit, m_text, instrument);
    if (const auto flag = m_flag.get(instrument)) {
        // Without the blocker setChecked would emit toggled, and apply would write the flag to the
        // current instrument while the row is merely being filled.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(*flag);
    }
}

void TextWithCheckRow::apply(QObject *sender)
{
    Instrument *instrument = current();
    if (instrument == nullptr)
        return;
    // The box writes the flag alone and any other sender writes the text alone, so a change of one
    // does not run the setter of the other.
    if (sender == m_checkBox)
        m_flag.set(*instrument, m_checkBox->isChecked());
    else
        m_text.set(*instrument, m_edit->text());
}

FormulaWithCheckRow::FormulaWithCheckRow(PropertyListing &listing, RowAccess<QString> text,
                                         RowAccess<bool> flag)
    : TextWithCheckRow(listing, QStringLiteral("Eingang"), QStringLiteral("Zeigen"),
                       std::move(text), std::move(flag))
{
    // The base constructor has already set a name of its own; this later call replaces it.
    setObjectName(QStringLiteral("TEEEEingangUAuswahl"));
    m_equalsLabel = addLabel(QStringLiteral("="), 128, 10, 8, 20);
    setRowColor(RowColor);
}

OutputChannelRow::OutputChannelRow(PropertyListing &listing, RowAccess<QString> text,
                                   RowAccess<bool> flag)
    : TextWithCheckRow(listing, QStringLiteral("Signalausgang"), QStringLiteral("Zeigen"),
                       std::move(text), std::move(flag))
{
    setObjectName(QStringLiteral("TEEEAusgangUAuswahl"));
    // Starts at 118 instead of 128 because the arrow is two characters wide; it still ends before
    // the edit at 140 if the font needs no more than 22 pixels.
    m_arrowLabel = addLabel(QStringLiteral("=>"), 118, 10, 12, 20);
    setRowColor(RowColor);
}

// ---- check box ----

CheckBoxRow::CheckBoxRow(PropertyListing &listing, const QString &caption, const QString &checkText,
                         RowAccess<bool> flag)
    : PropertyRow(listing, DefaultHeight), m_flag(std::move(flag))
{
    setObjectName(QStringLiteral("TEEEAuswahlFeld"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_checkBox = addCheckBox(checkText, 145, 9, 60, 20);
}

void CheckBoxRow::loadFrom(Instrument &instrument)
{
    // When the getter gives nothing, the box keeps its state. Otherwise the signal is held back as
    // in TextWithCheckRow, so that loading does not write.
    if (const auto flag = m_flag.get(instrument)) {
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(*flag);
    }
}

void CheckBoxRow::apply(QObject *)
{
    if (Instrument *instrument = current())
        m_flag.set(*instrument, m_checkBox->isChecked());
}

ChoiceRow::ChoiceRow(PropertyListing &listing, const QString &caption, const QStringList &choices,
                     RowAccess<int32_t> choice)
    : PropertyRow(listing, DefaultHeight), m_choice(std::move(choice))
{
    setObjectName(QStringLiteral("TEEEAuswahlListe"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("Choice"));
    m_comboBox->addItems(choices);
    m_comboBox->setGeometry(140, 7, 160, 24);
    // activated comes from the user's pick and not from setCurrentIndex. It also comes when the
    // same entry is picked again, so the setter can run without a change of value.
    connect(m_comboBox, &QComboBox::activated, this, [this] { apply(m_comboBox); });
}

void ChoiceRow::loadFrom(Instrument &instrument)
{
    if (const auto choice = m_choice.get(instrument)) {
        const QSignalBlocker quiet(m_comboBox);
        // The stored number is the position in the list, counted from 0: with three choices, 2
        // selects the last. A number outside the list leaves nothing selected, which is index -1.
        m_comboBox->setCurrentIndex(*choice);
    }
}

void ChoiceRow::apply(QObject *)
{
    // Index -1 means that nothing is selected; it is not written, so the setter gets only
    // positions that exist in the list.
    if (Instrument *instrument = current(); instrument && m_comboBox->currentIndex() >= 0)
        m_choice.set(*instrument, m_comboBox->currentIndex());
}

// ---- number pairs ----

RangeRow::RangeRow(PropertyListing &listing, const QString &caption, const QString &firstLabel,
                   const QString &secondLabel)
    : PropertyRow(listing, DefaultHeight)
{
    m_label = addLabel(caption, 10, 10, 130, 20);
    // The places follow one another: first label 145 to 195, its edit to 245, second label 260 to
    // 310, its edit to 360. A wider label text would run under its edit.
    m_firstLabel = addLabel(firstLabel, 145, 10, 50, 20);
    m_firstEdit = addEdit(QString(), 195, 7, 50, 20);
    m_secondLabel = addLabel(secondLabel, 260, 10, 50, 20);
    m_secondEdit = addEdit(QString(), 310, 7, 50, 20);
    applyOnEditingDone(m_firstEdit);
    applyOnEditingDone(m_secondEdit);
}

IntRangeRow::IntRangeRow(PropertyListing &listing, const QString &caption,
                         const QString &firstLabel, const QString &secondLabel,
                         RowAccess<int32_t> first, RowAccess<int32_t> second)
    : RangeRow(listing, caption, firstLabel, secondLabel), m_first(std::move(first)),
      m_second(std::move(second))
{
    setObjectName(QStringLiteral("TEEEIntPaar"));
}

void IntRangeRow::loadFrom(Instrument &instrument)
{
    loadInt(m_firstEdit, m_first, instrument);
    loadInt(m_secondEdit, m_second, instrument);
}

void IntRangeRow::apply(QObject *sender)
{
    Instrument *instrument = current();
    // Other senders are turned away here because the two selections below take everything that is
    // not the first edit for the second.
    if (instrument == nullptr || (sender != m_firstEdit && sender != m_secondEdit))
        return;
    QLineEdit *edit = sender == m_firstEdit ? m_firstEdit : m_secondEdit;
    const RowAccess<int32_t> &access = sender == m_firstEdit ? m_first : m_second;
    // With m_showTakenValues set, the value is read back and the field refilled only if it differs
    // from the typed number: 500 typed and 100 kept by the setter changes the field to 100. The
    // other field is not refreshed. Text that does not convert stays as typed, since store returns
    // false first.
    if (store(edit, access, *instrument, readInt) && m_showTakenValues &&
        access.get(*instrument) != readInt(edit))
        loadInt(edit, access, *instrument);
}

RealRangeRow::RealRangeRow(PropertyListing &listing, const QString &caption,
                           const QString &firstLabel, const QString &secondLabel,
                           RowAccess<double> first, RowAccess<double> second)
    : RangeRow(listing, caption, firstLabel, secondLabel), m_first(std::move(first)),
      m_second(std::move(second))
{
    setObjectName(QStringLiteral("TEEERealPaar"));
}

void RealRangeRow::loadFrom(Instrument &instrument)
{
    loadReal(m_firstEdit, m_first, instrument);
    loadReal(m_secondEdit, m_second, instrument);
}

void RealRangeRow::apply(QObject *sender)
{
    Instrument *instrument = current();
    if (instrument == nullptr)
        return;
    if (sender == m_firstEdit)
        store(m_firstEdit, m_first, *instrument, readReal);
    else if (sender == m_secondEdit)
        store(m_secondEdit, m_second, *instrument, readReal);
    // Refills both fields in every case. Text that did not convert gives way to the stored number,
    // and if setting one bound moved the other, that shows too.
    loadFrom(*instrument);
}

// ---- single number fields ----

NumberRow::NumberRow(PropertyListing &listing, const QString &caption)
    : PropertyRow(listing, DefaultHeight)
{
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_edit = addEdit(QStringLiteral("Input"), 140, 7, 90, 20);
    applyOnEditingDone(m_edit);
}

void NumberRow::setUnit(const QString &unit)
{
    // The label is made on the first call and reused afterwards, so repeated calls do not pile up
    // labels. It starts 6 pixels to the right of the edit, which ends at 230.
    if (!m_unitLabel)
        m_unitLabel = addLabel(unit, 236, 10, 60, 20);
    else
        m_unitLabel->setText(unit);
}

IntegerRow::IntegerRow(PropertyListing &listing, const QString &caption, RowAccess<int32_t> value)
    : NumberRow(listing, caption), m_value(std::move(value))
{
    setObjectName(QStringLiteral("TEEEIntFeld"));
}

void IntegerRow::loadFrom(Instrument &instrument)
{
    loadInt(m_edit, m_value, instrument);
}

void IntegerRow::apply(QObject *)
{
    Instrument *instrument = current();
    // After a write the field shows the number the instrument kept, which may differ from the
    // typed one. If the text does not convert, nothing is reloaded and the user can go on
    // correcting it.
    if (instrument && store(m_edit, m_value, *instrument, readInt))
        loadFrom(*instrument);
}

RealRow::RealRow(PropertyListing &listing, const QString &caption, RowAccess<double> value)
    : NumberRow(listing, caption), m_value(std::move(value))
{
    setObjectName(QStringLiteral("TEEERealFeld"));
}

void RealRow::loadFrom(Instrument &instrument)
{
    loadReal(m_edit, m_value, instrument);
}

void RealRow::apply(QObject *)
{
    Instrument *instrument = current();
    // Reading back also puts the number into the form realText gives it, so the field may look
    // different from what was typed even if the value is the same. Unreadable text stays, unlike
    // in RealRangeRow.
    if (instrument && store(m_edit, m_value, *instrument, readReal))
        loadFrom(*instrument);
}

// ---- double fields ----

PairRow::PairRow(PropertyListing &listing, const QString &firstCaption,
                 const QString &secondCaption)
    : PropertyRow(listing, DefaultHeight)
{
    m_firstLabel = addLabel(firstCaption, 10, 10, 130, 20);
    m_firstEdit = addEdit(QString(), 140, 7, 50, 20);
    m_secondLabel = addLabel(secondCaption, 200, 10, 310, 20);
    m_secondEdit = addEdit(QString(), 310, 7, 50, 20);
    // Both edits lead to the same apply. IntPairRow and RealPairRow ignore which one was left,
    // while OptionalRealPairRow writes only that one.
    applyOnEditingDone(m_firstEdit);
    applyOnEditingDone(m_secondEdit);
}

IntPairRow::IntPairRow(PropertyListing &listing, const QString &firstCaption,
                       const QString &secondCaption, RowAccess<int32_t> first,
                       RowAccess<int32_t> second)
    : PairRow(listing, firstCaption, secondCaption), m_first(std::move(first)),
      m_second(std::move(second))
{
    setObjectName(QStringLiteral("TEEEIntDoppel"));
}

void IntPairRow::loadFrom(Instrument &instrument)
{
    loadInt(m_firstEdit, m_first, instrument);
    loadInt(m_secondEdit, m_second, instrument);
}

void IntPairRow::apply(QObject *)
{
    if (Instrument *instrument = current()) {
        // Both fields are written whichever was left, so the setter of the untouched one runs too.
        // Each converts by itself: with "x" and "7" only the second is stored. Nothing is read
        // back, so the typed texts remain.
        store(m_firstEdit, m_first, *instrument, readInt);
        store(m_secondEdit, m_second, *instrument, readInt);
    }
}

RealPairRow::RealPairRow(PropertyListing &listing, const QString &firstCaption,
                         const QString &secondCaption, RowAccess<double> first,
                         RowAccess<double> second)
    : PairRow(listing, firstCaption, secondCaption), m_first(std::move(first)),
      m_second(std::move(second))
{
    setObjectName(QStringLiteral("TEEERealDoppel"));
}

OptionalRealPairRow::OptionalRealPairRow(PropertyListing &listing, const QString &firstCaption,
                                         const QString &secondCaption, RowAccess<Value> first,
                                         RowAccess<Value> second)
    : PairRow(listing, firstCaption, secondCaption), m_first(std::move(first)),
      m_second(std::move(second))
{
    setObjectName(QStringLiteral("OptionalRealPair"));
    // An empty field is a valid entry in this row, and the tooltip tells the user that it means no
    // limit.
    for (QLineEdit *edit : {m_firstEdit, m_secondEdit})
        edit->setToolTip(QStringLiteral("leer = keine Grenze"));
}

void OptionalRealPairRow::loadFrom(Instrument &instrument)
{
    const auto load = [&](QLineEdit *edit, const RowAccess<Value> &access) {
        // Two levels of optional: an empty outer one means the getter had no answer, and the field
        // is left alone; an empty inner one means that no limit is set, and the field is cleared.
        const std::optional<Value> value = access.get(instrument);
        if (!value)
            return;
        const std::optional<QString> text = *value ? realText(**value) : QString();
        edit->setText(text.value_or(QString()));
    };
    load(m_firstEdit, m_first);
    load(m_secondEdit, m_second);
}

void OptionalRealPairRow::apply(QObject *sender)
{
    Instrument *instrument = current();
    if (instrument == nullptr)
        return;
    // Takes the place of the store template within this method, because blank text is a value
    // here: blanks alone write "no limit", "4" writes 4, and "x" writes nothing.
    const auto store = [&](QLineEdit *edit, const RowAccess<Value> &access) {
        if (edit->text().trimmed().isEmpty()) {
            access.set(*instrument, std::nullopt);
        } else if (const std::optional<double> value = readReal(edit)) {
            access.set(*instrument, *value);
        }
    };
    if (sender == m_firstEdit)
        store(m_firstEdit, m_first);
    else if (sender == m_secondEdit)
        store(m_secondEdit, m_second);
    // Runs even if nothing was written, so unreadable text is replaced by the stored limit. Both
    // fields are refilled, which also shows a limit that changed along with the edited one.
    loadFrom(*instrument);
}

void RealPairRow::loadFrom(Instrument &instrument)
{
    // Each field loads by itself: if one number cannot be turned into text, that edit keeps its
    // old content while the other is still filled.
    loadReal(m_firstEdit, m_first, instrument);
    loadReal(m_secondEdit, m_second, instrument);
}

void RealPairRow::apply(QObject *)
{
    if (Instrument *instrument = current()) {
        // Writes both fields as IntPairRow does. The order counts if the two settings depend on
        // each other: the second setter finds the first value already in place.
        store(m_firstEdit, m_first, *instrument, readReal);
        store(m_secondEdit, m_second, *instrument, readReal);
    }
}
