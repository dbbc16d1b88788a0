// The rows that open a dialog: colour, font and file name.
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "core/uConvert.h"
#include "editing/uFontDesc.h"
#include "editing/uPropertyEditorRows.h"
#include "instruments/uColors.h"
#include "project/uFileLoader.h"

namespace {

// QColorDialog reports a cancel by returning an invalid colour, so validity is the test that
// becomes nullopt; the callers then leave row and instrument alone.
std::optional<QColor> colorDialog(QWidget *parent, const QColor &initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

// On cancel getFont hands back a font all the same, so the ok flag alone tells a choice from a
// cancel.
std::optional<QFont> fontDialog(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

// A cancelled dialog yields an empty string, which becomes nullopt. The dialog only picks a name:
// the file need not exist, and none is created here.
std::optional<QString> saveDialog(QWidget *parent, const QString &title, const QString &folder)
{
    const QString chosen = QFileDialog::getSaveFileName(parent, title, folder);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

QString colorText(TColor c)
{
    return QString::fromStdString(ColorToHexText(static_cast<int32_t>(c)));
}

} // namespace

// The rows call these functions without testing them, so a replacement must be callable: an empty
// std::function throws std::bad_function_call when a row opens its dialog.
std::function<std::optional<QColor>(QWidget *, const QColor &)> TEEDialogs::ChooseColor =
    colorDialog;
std::function<std::optional<QFont>(QWidget *, const QFont &)> TEEDialogs::ChooseFont = fontDialog;
std::function<std::optional<QString>(QWidget *, const QString &, const QString &)>
    TEEDialogs::ChooseSaveFile = saveDialog;

void TEEClickShape::mouseReleaseEvent(QMouseEvent *e)
{
    TShape::mouseReleaseEvent(e);
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // The rect test lets the user back out by dragging away: on a 92 by 26 swatch x must round to
    // 0..91 and y to 0..25. An empty OnClick is skipped.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

// ---- colour ----

TEEEFarbe::TEEEFarbe(TEEListing &listing, const QString &caption, TEEAccess<TColor> color)
    : TEEEintrag(listing, DefaultHeight), color_(std::move(color))
{
    setObjectName(QStringLiteral("TEEEFarbe"));
    Label = AddLabel(caption, 10, 10, 130, 20);
    Edit = AddEdit(QString(), 140, 7, 90, 20);
    Swatch = new TEEClickShape(this);
    Swatch->setObjectName(QStringLiteral("Swatch"));
    Swatch->setGeometry(235, 8, 92, 26);
    Swatch->SetBrushColor(SwatchBrush);
    Swatch->SetPenColor(SwatchPen);
    Swatch->setCursor(Qt::PointingHandCursor);
    Swatch->OnClick = [this] { ChooseColor(); };
    ArrowButton = AddArrowButton(332, 7);
    connect(ArrowButton, &QToolButton::clicked, this, &TEEEFarbe::ChooseColor);
    ApplyOnEditingDone(Edit);
}

void TEEEFarbe::LoadFrom(TQXElement &instrument)
{
    // If the getter then returns nothing, the row keeps its previous text, swatch and dialog
    // colour, but the shared index stays changed.
    SharedColorIndex() = ColorIndex;
    const auto c = color_.Get(instrument);
    if (!c)
        return;
    Edit->setText(colorText(*c));
    Swatch->SetBrushColor(*c);
    DialogColor = *c;
}

void TEEEFarbe::Apply(QObject *)
{
    // A text that does not convert stays in the edit, while swatch, DialogColor and instrument
    // keep their colour. An accepted text also stays as typed; it is not rewritten through
    // colorText.
    bool ok = false;
    const auto c = static_cast<TColor>(StrToIntSafe(Edit->text().toStdString(), ok));
    if (!ok)
        return;
    Swatch->SetBrushColor(c);
    DialogColor = c;
    SetColor(c);
}

void TEEEFarbe::ChooseColor()
{
    const auto chosen = TEEDialogs::ChooseColor(window(), ToQColor(DialogColor));
    if (!chosen)
        return;
    const TColor c = FromQColor(*chosen);
    DialogColor = c;
    Swatch->SetBrushColor(c);
    // setText does not emit editingFinished, so Apply does not run and the colour must be written
    // explicitly afterwards.
    Edit->setText(colorText(c));
    SetColor(c);
}

void TEEEFarbe::SetColor(TColor c)
{
    // Current() is asked at the moment of writing, after any dialog has closed. If it is null, the
    // new colour lives in the row only. The index is set again because another row may have
    // changed it since this one was loaded.
    if (TQXElement *instrument = Current()) {
        SharedColorIndex() = ColorIndex;
        color_.Set(*instrument, c);
    }
}

// ---- font ----

TEEEFont::TEEEFont(TEEListing &listing, const QString &caption, TEEAccess<TFontDesc> font)
    : TEEEintrag(listing, DefaultHeight), font_(std::move(font))
{
    setObjectName(QStringLiteral("TEEEFont"));
    Label = AddLabel(caption, 10, 10, 130, 20);
    NameEdit = AddEdit(QStringLiteral("Schriftart"), 140, 7, 90, 20);
    SizeEdit = AddEdit(QStringLiteral("Größe"), 235, 7, 35, 20);
    Swatch = new TEEClickShape(this);
    Swatch->setObjectName(QStringLiteral("Swatch"));
    Swatch->setGeometry(275, 8, 52, 26);
    Swatch->SetBrushColor(TEEEFarbe::SwatchBrush);
    Swatch->SetPenColor(TEEEFarbe::SwatchPen);
    Swatch->setCursor(Qt::PointingHandCursor);
    Swatch->OnClick = [this] { ChooseColor(); };
    ArrowButton = AddArrowButton(332, 7);
    connect(ArrowButton, &QToolButton::clicked, this, &TEEEFont::ChooseFont);
    ApplyOnEditingDone(NameEdit);
    ApplyOnEditingDone(SizeEdit);
}

void TEEEFont::LoadFrom(TQXElement &instrument)
{
    const auto font = font_.Get(instrument);
    if (!font)
        return;
    NameEdit->setText(QString::fromStdString(font->Name));
    SizeEdit->setText(QString::number(font->Size));
    // The swatch shows what ShownFontColor derives, while WorkingFont keeps the stored colour, so
    // a later change of name or size passes that colour on unaltered.
    Swatch->SetBrushColor(ShownFontColor(*font));
    WorkingFont = *font;
}

// Reads both edits whichever one finished. A rejected size does not hold back the name: with a
// working size of 10, the size edit returns to 10 and the font is still stored with the new name.
void TEEEFont::Apply(QObject *)
{
    bool ok = false;
    const int32_t size = StrToIntCheck(SizeEdit->text().toStdString(), ok);
    WorkingFont.Name = NameEdit->text().toStdString();
    if (ok)
        WorkingFont.Size = size;
    else
        SizeEdit->setText(QString::number(WorkingFont.Size));
    Store();
}

void TEEEFont::ChooseFont()
{
    const auto chosen = TEEDialogs::ChooseFont(window(), ToQFont(WorkingFont));
    if (!chosen)
        return;
    // The toolkit's font carries no colour: the working font keeps its own.
    WorkingFont = FromQFont(*chosen, WorkingFont.Color);
    // The empty name is replaced before the edit and the setter see it.
    if (WorkingFont.Name.empty())
        WorkingFont.Name = "default";
    Swatch->SetBrushColor(ShownFontColor(WorkingFont));
    NameEdit->setText(QString::fromStdString(WorkingFont.Name));
    SizeEdit->setText(QString::number(WorkingFont.Size));
    Store();
}

void TEEEFont::ChooseColor()
{
    // Opens with the displayed colour, which can differ from WorkingFont.Color; a cancel leaves
    // the stored one untouched. Name and size are written along as last loaded or applied, since
    // the edits are not read here.
    const auto chosen = TEEDialogs::ChooseColor(window(), ToQColor(ShownFontColor(WorkingFont)));
    if (!chosen)
        return;
    const TColor c = FromQColor(*chosen);
    Swatch->SetBrushColor(c);
    WorkingFont.Color = c;
    Store();
}

void TEEEFont::Store()
{
    if (TQXElement *instrument = Current())
        font_.Set(*instrument, WorkingFont);
}

// ---- file name ----

TEEEDateiauswahl::TEEEDateiauswahl(TEEListing &listing, const QString &caption,
                                   TEEAccess<QString> text)
    : TEEEintrag(listing, DefaultHeight), InitialFolder(QDir::currentPath()), text_(std::move(text))
{
    setObjectName(QStringLiteral("TEEEDateiauswahl"));
    Label = AddLabel(caption, 10, 10, 130, 20);
    Edit = AddEdit(QString(), 140, 7, 187, 20);
    ArrowButton = AddArrowButton(332, 7);
    connect(ArrowButton, &QToolButton::clicked, this, &TEEEDateiauswahl::ChooseFile);
    ApplyOnEditingDone(Edit);
}

void TEEEDateiauswahl::LoadFrom(TQXElement &instrument)
{
    if (const auto text = text_.Get(instrument)) {
        Text = *text;
        Edit->setText(Text);
    }
}

void TEEEDateiauswahl::Apply(QObject *)
{
    // Any text is accepted, an empty one included, and Text follows the edit even when there is no
    // current instrument to write to.
    Text = Edit->text();
    if (TQXElement *instrument = Current())
        text_.Set(*instrument, Text);
}

void TEEEDateiauswahl::ChooseFile()
{
    const std::string &projectFolder = FileLoad().ProjectFolder;
    const QString folder =
        projectFolder.empty() ? InitialFolder : QString::fromStdString(projectFolder);
    const auto chosen = TEEDialogs::ChooseSaveFile(window(), QStringLiteral("Dateiname"), folder);
    if (!chosen)
        return;
    // Both strings are UTF-8 bytes here, so the folder's size() is the right number of bytes to
    // cut. The folders are compared for equality, so a name whose extracted folder differs in any
    // way keeps its full path.
    std::string name = chosen->toStdString();
    // A file inside the project folder is kept relative to it, so the project can move.
    if (!projectFolder.empty() && ExtractFolder(name) == projectFolder)
        name = name.substr(projectFolder.size());
    Text = QString::fromStdString(name);
    Edit->setText(Text);
    if (TQXElement *instrument = Current())
        text_.Set(*instrument, Text);
}
