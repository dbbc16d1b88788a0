/*
 * Builds the listing rows that need no dialog and moves values between their widgets and an
 * instrument. LoadFrom asks an accessor for the value and puts it in the widget; a finished edit
 * or toggled box calls Apply with that widget as sender, which fetches Current(), converts the
 * text and hands it to the accessor's setter. The rows keep no copy of the value, so an unaccepted
 * text exists only in its edit. A getter without a result leaves the widget as it was, and without
 * a current instrument nothing is written. The kinds differ in whether Apply heeds the sender and
 * reloads afterwards.
 */
#include "editing/uPropertyEditorRows.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include "app/uResources.h"
#include "core/uConvert.h"
#include "instruments/uColors.h"

namespace {

QString intText(int32_t value)
{
    return QString::number(value);
}

// Turns the converter's ok flag into an optional, so a failed conversion cannot be mistaken for a
// number such as 0. The callers then skip the write.
std::optional<int32_t> readInt(const QLineEdit *edit)
{
    bool ok = false;
    const int32_t value = StrToIntCheck(edit->text().toStdString(), ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Formatting can fail too; the empty result lets loadReal leave the edit alone instead of showing
// a text that stands for no value.
std::optional<QString> realText(double value)
{
    bool ok = false;
    const std::string text = FloatToStrCheck(value, ok);
    return ok ? std::optional<QString>(QString::fromStdString(text)) : std::nullopt;
}

std::optional<double> readReal(const QLineEdit *edit)
{
    bool ok = false;
    const double value = StrToFloatCheck(edit->text().toStdString(), ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void loadInt(QLineEdit *edit, const TEEAccess<int32_t> &access, TQXElement &instrument)
{
    if (const auto value = access.Get(instrument))
        edit->setText(intText(*value));
}

void loadReal(QLineEdit *edit, const TEEAccess<double> &access, TQXElement &instrument)
{
    // Two things can leave the edit unchanged: the getter has no value for this instrument, or the
    // value cannot be formatted.
    if (const auto value = access.Get(instrument))
        if (const auto text = realText(*value))
            edit->setText(*text);
}

void loadText(QLineEdit *edit, const TEEAccess<QString> &access, TQXElement &instrument)
{
    if (const auto text = access.Get(instrument))
        edit->setText(*text);
}

// Converts the edit and, if it converts, writes it; true when written.
template <class V, class Read>
bool store(const QLineEdit *edit, const TEEAccess<V> &access, TQXElement &instrument, Read read)
{
    // V comes from the accessor, and the reader passed in must match it: readInt for int32_t,
    // readReal for double. The result reports only that the setter was called, not that the
    // instrument kept the value as given, which is why some rows reload after a true.
    const std::optional<V> value = read(edit);
    if (!value)
        return false;
    access.Set(instrument, *value);
    return true;
}

// Rows are laid out at fixed places; a text longer than its place still shows in full.
void placeGrowing(QWidget *w, int left, int top, int width, int height)
{
    // The width is computed once, from the text and font the widget has now. With a place of 130
    // and a hint of 170 it becomes 170; with a hint of 90 it stays 130. After changing text or
    // font, call this again, or the old width remains.
    w->setGeometry(left, top, std::max(width, w->sizeHint().width()), height);
}

} // namespace

// ---- TEEEintrag ----

TEEEintrag::TEEEintrag(TEEListing &listing, int height) : QFrame(listing.Rows())
{
    // Being a child of the listing's rows widget, the row is deleted with it by Qt, so the AddRow
    // functions can return a reference to a new object without anyone holding the pointer.
    setFrameShape(QFrame::NoFrame);
    // Join runs while only the base part exists: the derived widgets and accessors are not set up
    // yet, and a virtual call to LoadFrom or Apply would reach the empty versions below.
    listing.Join(*this, height);
    show();
}

// Headings, lines and help texts have no value, so the defaults do nothing and those kinds need no
// overrides.
void TEEEintrag::LoadFrom(TQXElement &) {}

void TEEEintrag::Apply(QObject *) {}

void TEEEintrag::SetRowColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    setPalette(pal);
    // A child widget does not paint its own background by default, so without this the palette
    // colour would stay invisible.
    setAutoFillBackground(true);
}

QLabel *TEEEintrag::AddLabel(const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeGrowing(label, left, top, width, height);
    return label;
}

QLineEdit *TEEEintrag::AddEdit(const QString &text, int left, int top, int width, int height)
{
    auto *edit = new QLineEdit(text, this);
    // Unlike labels and check boxes, an edit keeps its given width; a longer text scrolls inside
    // it.
    edit->setGeometry(left, top, width, height);
    return edit;
}

QCheckBox *TEEEintrag::AddCheckBox(const QString &text, int left, int top, int width, int height)
{
    auto *box = new QCheckBox(text, this);
    placeGrowing(box, left, top, width, height);
    // toggled also fires when code changes the state, not only on a click. LoadFrom must therefore
    // block the box's signals around setChecked, or loading would write back to the current
    // instrument.
    connect(box, &QCheckBox::toggled, this, [this, box] { Apply(box); });
    return box;
}

QToolButton *TEEEintrag::AddArrowButton(int left, int top)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("ArrowButton"));
    button->setGeometry(left, top, 28, 28);
    button->setIcon(QIcon(QPixmap::fromImage(LoadPicture(QStringLiteral("arrow")))));
    button->setIconSize(QSize(24, 24));
    return button;
}

void TEEEintrag::ApplyOnEditingDone(QLineEdit *edit)
{
    // The edit is captured and passed as sender, which is how a row with several widgets tells
    // them apart. With this as context object, the connection ends when the row is destroyed.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Apply(edit); });
}

// ---- headings, lines and help texts ----

TEEETitel &TEEETitel::AddRow(TEEListing &listing, const QString &caption)
{
    return *new TEEETitel(listing, caption);
}

TEEETitel::TEEETitel(TEEListing &listing, const QString &caption)
    : TEEEintrag(listing, DefaultHeight)
{
    setObjectName(QStringLiteral("TEEETitel"));
    Label = AddLabel(caption, 10, 10, 200, 20);
    QFont bold = Label->font();
    bold.setBold(true);
    Label->setFont(bold);
    // Bold text is usually wider than the font AddLabel measured, so the label is placed a second
    // time.
    placeGrowing(Label, 10, 10, 200, 20);
}

TEEELinie &TEEELinie::AddRow(TEEListing &listing)
{
    return *new TEEELinie(listing);
}

TEEELinie::TEEELinie(TEEListing &listing) : TEEEintrag(listing, 1)
{
    setObjectName(QStringLiteral("TEEELinie"));
    Line = new TShape(this);
    Line->setGeometry(10, 0, 350, 1);
    // Pen and brush share one colour, so outline and filling of the one-pixel strip look the same.
    Line->SetPenColor(0xC0C0C0);
    Line->SetBrushColor(0xC0C0C0);
}

TEEEBeschreibung &TEEEBeschreibung::AddRow(TEEListing &listing, int height, const QString &text)
{
    return *new TEEEBeschreibung(listing, height, text);
}

TEEEBeschreibung::TEEEBeschreibung(TEEListing &listing, int height, const QString &text)
    : TEEEintrag(listing, height)
{
    setObjectName(QStringLiteral("TEEEBeschreibung"));
    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(6, 10, 360, height);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setWordWrapMode(QTextOption::WordWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The memo takes the row's colour; its text stays readable although the row is disabled.
    QPalette pal = Memo->palette();
    const QColor background = palette().color(QPalette::Window);
    // The row is disabled at the end, which makes Qt draw the memo from the Disabled group.
    // Setting only the active colours would leave the text in the style's greyed-out shade, so the
    // three groups get the same pair.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Text, QColor(0x50, 0x50, 0x50));
    }
    Memo->setPalette(pal);
    QString lines = text;
    // The pair must go before the single character. "a\r\nb\rc" becomes "a\nb\rc" and then
    // "a\nb\nc"; in the reverse order the "\r\n" would turn into two line breaks and add an empty
    // line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo->setPlainText(lines);
    setEnabled(false);
}

// ---- text fields ----

TEEEZeichenfeld::TEEEZeichenfeld(TEEListing &listing, const QString &caption,
                                 TEEAccess<QString> text)
    : TEEEintrag(listing, DefaultHeight), text_(std::move(text))
{
    setObjectName(QStringLiteral("TEEEZeichenfeld"));
    Label = AddLabel(QStringLiteral("Zeichenfeld"), 10, 10, 130, 20);
    Edit = AddEdit(QStringLiteral("Input1"), 140, 7, 220, 20);
    Label->setText(caption);
    // The label was sized for its first text, so it is measured again for the caption.
    placeGrowing(Label, 10, 10, 130, 20);
    ApplyOnEditingDone(Edit);
}

void TEEEZeichenfeld::LoadFrom(TQXElement &instrument)
{
    loadText(Edit, text_, instrument);
}

void TEEEZeichenfeld::Apply(QObject *)
{
    // The text goes to the setter as typed, without a check, and the edit is not reloaded. If the
    // setter alters the text, the row shows that only at the next LoadFrom.
    if (TQXElement *instrument = Current())
        text_.Set(*instrument, Edit->text());
}

TEEEEingang::TEEEEingang(TEEListing &listing, TEEAccess<QString> text)
    : TEEEintrag(listing, DefaultHeight), text_(std::move(text))
{
    setObjectName(QStringLiteral("TEEEEingang"));
    Label = AddLabel(QStringLiteral("Signaleingang"), 10, 10, 130, 20);
    EqualsLabel = AddLabel(QStringLiteral("="), 128, 10, 8, 20);
    Edit = AddEdit(QString(), 140, 7, 220, 20);
    ApplyOnEditingDone(Edit);
}

void TEEEEingang::LoadFrom(TQXElement &instrument)
{
    loadText(Edit, text_, instrument);
}

void TEEEEingang::Apply(QObject *)
{
    if (TQXElement *instrument = Current())
        text_.Set(*instrument, Edit->text());
}

TEEEZeichenUAuswahl::TEEEZeichenUAuswahl(TEEListing &listing, const QString &caption,
                                         const QString &checkText, TEEAccess<QString> text,
                                         TEEAccess<bool> flag)
    : TEEEintrag(listing, DefaultHeight), text_(std::move(text)), flag_(std::move(flag))
{
    setObjectName(QStringLiteral("TEEEZeichenUAuswahl"));
    Label = AddLabel(caption, 10, 10, 130, 20);
    Edit = AddEdit(QString(), 140, 7, 150, 20);
    CheckBox = AddCheckBox(QStringLiteral("Aktiv"), 300, 9, 60, 20);
    CheckBox->setText(checkText);
    // The box was sized for its initial text and is measured again for checkText.
    placeGrowing(CheckBox, 300, 9, 60, 20);
    ApplyOnEditingDone(Edit);
}

void TEEEZeichenUAuswahl::LoadFrom(TQXElement &instrument)
{
    loadText(Edit, text_, instrument);
    if (const auto flag = flag_.Get(instrument)) {
        // Without the blocker, a changed state would emit toggled and run Apply in the middle of
        // loading. The blocker lasts to the end of this block and then restores the signals.
        const QSignalBlocker quiet(CheckBox);
        CheckBox->setChecked(*flag);
    }
}

void TEEEZeichenUAuswahl::Apply(QObject *sender)
{
    TQXElement *instrument = Current();
    if (instrument == nullptr)
        return;
    // Only the widget that changed is written, so ticking the box does not also send the text. Any
    // sender other than the box, including null, counts as the edit.
    if (sender == CheckBox)
        flag_.Set(*instrument, CheckBox->isChecked());
    else
        text_.Set(*instrument, Edit->text());
}

TEEEEingangUAuswahl::TEEEEingangUAuswahl(TEEListing &listing, TEEAccess<QString> text,
                                         TEEAccess<bool> flag)
    : TEEEZeichenUAuswahl(listing, QStringLiteral("Eingang"), QStringLiteral("Zeigen"),
                          std::move(text), std::move(flag))
{
    // The base constructor has already set its own object name; this one replaces it, so a lookup
    // by name finds the derived kind.
    setObjectName(QStringLiteral("TEEEEingangUAuswahl"));
    EqualsLabel = AddLabel(QStringLiteral("="), 128, 10, 8, 20);
    SetRowColor(RowColor);
}

TEEEAusgangUAuswahl::TEEEAusgangUAuswahl(TEEListing &listing, TEEAccess<QString> text,
                                         TEEAccess<bool> flag)
    : TEEEZeichenUAuswahl(listing, QStringLiteral("Signalausgang"), QStringLiteral("Zeigen"),
                          std::move(text), std::move(flag))
{
    setObjectName(QStringLiteral("TEEEAusgangUAuswahl"));
    ArrowLabel = AddLabel(QStringLiteral("=>"), 118, 10, 12, 20);
    SetRowColor(RowColor);
}

// ---- check box ----

TEEEAuswahlFeld::TEEEAuswahlFeld(TEEListing &listing, const QString &caption,
                                 const QString &checkText, TEEAccess<bool> flag)
    : TEEEintrag(listing, DefaultHeight), flag_(std::move(flag))
{
    setObjectName(QStringLiteral("TEEEAuswahlFeld"));
    Label = AddLabel(caption, 10, 10, 130, 20);
    CheckBox = AddCheckBox(checkText, 145, 9, 60, 20);
}

void TEEEAuswahlFeld::LoadFrom(TQXElement &instrument)
{
    if (const auto flag = flag_.Get(instrument)) {
        // Loading must stay silent here too, because toggled is connected to Apply, which writes
        // the flag.
        const QSignalBlocker quiet(CheckBox);
        CheckBox->setChecked(*flag);
    }
}

void TEEEAuswahlFeld::Apply(QObject *)
{
    if (TQXElement *instrument = Current())
        flag_.Set(*instrument, CheckBox->isChecked());
}

// ---- number pairs ----

TEEEPaarFeld::TEEEPaarFeld(TEEListing &listing, const QString &caption, const QString &firstLabel,
                           const QString &secondLabel)
    : TEEEintrag(listing, DefaultHeight)
{
    Label = AddLabel(caption, 10, 10, 130, 20);
    FirstLabel = AddLabel(firstLabel, 145, 10, 50, 20);
    FirstEdit = AddEdit(QString(), 195, 7, 50, 20);
    SecondLabel = AddLabel(secondLabel, 260, 10, 50, 20);
    SecondEdit = AddEdit(QString(), 310, 7, 50, 20);
    // Both edits lead to the same Apply, which the derived pairs implement; the sender tells them
    // which half changed.
    ApplyOnEditingDone(FirstEdit);
    ApplyOnEditingDone(SecondEdit);
}

TEEEIntPaar::TEEEIntPaar(TEEListing &listing, const QString &caption, const QString &firstLabel,
                         const QString &secondLabel, TEEAccess<int32_t> first,
                         TEEAccess<int32_t> second)
    : TEEEPaarFeld(listing, caption, firstLabel, secondLabel), first_(std::move(first)),
      second_(std::move(second))
{
    setObjectName(QStringLiteral("TEEEIntPaar"));
}

void TEEEIntPaar::LoadFrom(TQXElement &instrument)
{
    loadInt(FirstEdit, first_, instrument);
    loadInt(SecondEdit, second_, instrument);
}

void TEEEIntPaar::Apply(QObject *sender)
{
    TQXElement *instrument = Current();
    if (instrument == nullptr)
        return;
    // The other edit is not read, so an unfinished or rejected text there is neither written nor
    // lost. The result of store is ignored: success and failure both leave the typed text, and a
    // sender that is neither edit writes nothing.
    if (sender == FirstEdit)
        store(FirstEdit, first_, *instrument, readInt);
    else if (sender == SecondEdit)
        store(SecondEdit, second_, *instrument, readInt);
}

TEEERealPaar::TEEERealPaar(TEEListing &listing, const QString &caption, const QString &firstLabel,
                           const QString &secondLabel, TEEAccess<double> first,
                           TEEAccess<double> second)
    : TEEEPaarFeld(listing, caption, firstLabel, secondLabel), first_(std::move(first)),
      second_(std::move(second))
{
    setObjectName(QStringLiteral("TEEERealPaar"));
}

void TEEERealPaar::LoadFrom(TQXElement &instrument)
{
    loadReal(FirstEdit, first_, instrument);
    loadReal(SecondEdit, second_, instrument);
}

void TEEERealPaar::Apply(QObject *sender)
{
    TQXElement *instrument = Current();
    if (instrument == nullptr)
        return;
    if (sender == FirstEdit)
        store(FirstEdit, first_, *instrument, readReal);
    else if (sender == SecondEdit)
        store(SecondEdit, second_, *instrument, readReal);
    // Runs whether or not the conversion succeeded. An accepted number is shown as the instrument
    // now returns it, in realText's format, and the other edit is refreshed as well, which matters
    // if setting one value changes its partner.
    LoadFrom(*instrument);
}

// ---- single number fields ----

TEEEEinfachFeld::TEEEEinfachFeld(TEEListing &listing, const QString &caption)
    : TEEEintrag(listing, DefaultHeight)
{
    Label = AddLabel(caption, 10, 10, 130, 20);
    Edit = AddEdit(QStringLiteral("Input"), 140, 7, 90, 20);
    ApplyOnEditingDone(Edit);
}

TEEEIntFeld::TEEEIntFeld(TEEListing &listing, const QString &caption, TEEAccess<int32_t> value)
    : TEEEEinfachFeld(listing, caption), value_(std::move(value))
{
    setObjectName(QStringLiteral("TEEEIntFeld"));
}

void TEEEIntFeld::LoadFrom(TQXElement &instrument)
{
    loadInt(Edit, value_, instrument);
}

void TEEEIntFeld::Apply(QObject *)
{
    TQXElement *instrument = Current();
    // The order of the test guards store against a null instrument. Only a successful write
    // reloads, so a setter that limits the number has its result shown, while a rejected text
    // remains for correction.
    if (instrument && store(Edit, value_, *instrument, readInt))
        LoadFrom(*instrument);
}

TEEERealFeld::TEEERealFeld(TEEListing &listing, const QString &caption, TEEAccess<double> value)
    : TEEEEinfachFeld(listing, caption), value_(std::move(value))
{
    setObjectName(QStringLiteral("TEEERealFeld"));
}

void TEEERealFeld::LoadFrom(TQXElement &instrument)
{
    loadReal(Edit, value_, instrument);
}

void TEEERealFeld::Apply(QObject *)
{
    TQXElement *instrument = Current();
    // Reloading goes through realText, so an accepted number may come back written differently
    // from how it was typed.
    if (instrument && store(Edit, value_, *instrument, readReal))
        LoadFrom(*instrument);
}

// ---- double fields ----

TEEEDoppelFeld::TEEEDoppelFeld(TEEListing &listing, const QString &firstCaption,
                               const QString &secondCaption)
    : TEEEintrag(listing, DefaultHeight)
{
    FirstLabel = AddLabel(firstCaption, 10, 10, 130, 20);
    FirstEdit = AddEdit(QString(), 140, 7, 50, 20);
    SecondLabel = AddLabel(secondCaption, 200, 10, 310, 20);
    SecondEdit = AddEdit(QString(), 310, 7, 50, 20);
    ApplyOnEditingDone(FirstEdit);
    ApplyOnEditingDone(SecondEdit);
}

TEEEIntDoppel::TEEEIntDoppel(TEEListing &listing, const QString &firstCaption,
                             const QString &secondCaption, TEEAccess<int32_t> first,
                             TEEAccess<int32_t> second)
    : TEEEDoppelFeld(listing, firstCaption, secondCaption), first_(std::move(first)),
      second_(std::move(second))
{
    setObjectName(QStringLiteral("TEEEIntDoppel"));
}

void TEEEIntDoppel::LoadFrom(TQXElement &instrument)
{
    loadInt(FirstEdit, first_, instrument);
    loadInt(SecondEdit, second_, instrument);
}

void TEEEIntDoppel::Apply(QObject *)
{
    if (TQXElement *instrument = Current()) {
        // Each store stands alone: if the first text is rejected, the second is still written.
        // With "x" and "20" only 20 reaches the instrument, and "x" stays in its edit. A setter
        // that checks one value against the other sees the new first value when the second
        // arrives.
        store(FirstEdit, first_, *instrument, readInt);
        store(SecondEdit, second_, *instrument, readInt);
    }
}

TEEERealDoppel::TEEERealDoppel(TEEListing &listing, const QString &firstCaption,
                               const QString &secondCaption, TEEAccess<double> first,
                               TEEAccess<double> second)
    : TEEEDoppelFeld(listing, firstCaption, secondCaption), first_(std::move(first)),
      second_(std::move(second))
{
    setObjectName(QStringLiteral("TEEERealDoppel"));
}

void TEEERealDoppel::LoadFrom(TQXElement &instrument)
{
    loadReal(FirstEdit, first_, instrument);
    loadReal(SecondEdit, second_, instrument);
}

void TEEERealDoppel::Apply(QObject *)
{
    if (TQXElement *instrument = Current()) {
        // Both edits are written whichever one finished, so the setter of the untouched value runs
        // again with the number parsed from its displayed text. Digits lost in formatting would
        // then be lost in the instrument too.
        store(FirstEdit, first_, *instrument, readReal);
        store(SecondEdit, second_, *instrument, readReal);
    }
}
