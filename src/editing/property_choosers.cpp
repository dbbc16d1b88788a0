// The rows that open a dialog: colour, font and file name.
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "core/conversions.h"
#include "editing/font_description.h"
#include "editing/property_rows.h"
#include "instruments/colors.h"
#include "project/project_file.h"

namespace {

// A cancelled colour dialog returns an invalid QColor; it becomes nullopt here, so callers need
// only one test for "nothing chosen".
std::optional<QColor> colorDialog(QWidget *parent, const QColor &initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

// On cancel getFont hands back the initial font, which looks like a real choice. Only the ok flag
// tells the two apart.
std::optional<QFont> fontDialog(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

// An empty name means the dialog was cancelled. Being a save dialog, it also accepts a file that
// does not exist yet.
std::optional<QString> saveDialog(QWidget *parent, const QString &title, const QString &folder)
{
    const QString chosen = QFileDialog::getSaveFileName(parent, title, folder);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

QString colorText(BgrColor c)
{
    return QString::fromStdString(colorToHexText(static_cast<int32_t>(c)));
}

} // namespace

std::function<std::optional<QColor>(QWidget *, const QColor &)> RowDialogs::chooseColor =
    colorDialog;
std::function<std::optional<QFont>(QWidget *, const QFont &)> RowDialogs::chooseFont = fontDialog;
std::function<std::optional<QString>(QWidget *, const QString &, const QString &)>
    RowDialogs::chooseSaveFile = saveDialog;

void ClickableShape::mouseReleaseEvent(QMouseEvent *e)
{
    RectangleShape::mouseReleaseEvent(e);
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // The rect test therefore lets the user drop a click by dragging off the shape before letting
    // go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick)
        m_onClick();
}

// ---- colour ----

ColorRow::ColorRow(PropertyListing &listing, const QString &caption, RowAccess<BgrColor> color)
    : PropertyRow(listing, DefaultHeight), m_color(std::move(color))
{
    setObjectName(QStringLiteral("TEEEFarbe"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_edit = addEdit(QString(), 140, 7, 90, 20);
    m_swatch = new ClickableShape(this);
    m_swatch->setObjectName(QStringLiteral("Swatch"));
    // The swatch ends at x = 235 + 92 = 327, 5 pixels before the arrow button at 332. The font
    // row's swatch (275 + 52) and the file row's edit (140 + 187) end there too, which keeps the
    // rows aligned.
    m_swatch->setGeometry(235, 8, 92, 26);
    m_swatch->setBrushColor(SwatchBrush);
    m_swatch->setPenColor(SwatchPen);
    m_swatch->setCursor(Qt::PointingHandCursor);
    m_swatch->m_onClick = [this] { chooseColor(); };
    m_arrowButton = addArrowButton(332, 7);
    connect(m_arrowButton, &QToolButton::clicked, this, &ColorRow::chooseColor);
    applyOnEditingDone(m_edit);
}

void ColorRow::loadFrom(Instrument &instrument)
{
    // Set before the getter runs, so that an accessor serving several colours can tell which one
    // is meant.
    sharedColorIndex() = m_colorIndex;
    const auto c = m_color.get(instrument);
    if (!c)
        return;
    m_edit->setText(colorText(*c));
    m_swatch->setBrushColor(*c);
    // Kept as the starting colour of the next dialog, so chooseColor need not parse the edit's
    // text.
    m_dialogColor = *c;
}

void ColorRow::apply(QObject *)
{
    bool ok = false;
    // Text that does not convert changes neither the swatch, the dialog colour nor the instrument,
    // and stays in the field as typed.
    const auto c = static_cast<BgrColor>(stringToIntSafe(m_edit->text().toStdString(), ok));
    if (!ok)
        return;
    m_swatch->setBrushColor(c);
    m_dialogColor = c;
    setColor(c);
}

void ColorRow::chooseColor()
{
    const auto chosen = RowDialogs::chooseColor(window(), toQColor(m_dialogColor));
    if (!chosen)
        return;
    const BgrColor c = fromQColor(*chosen);
    m_dialogColor = c;
    m_swatch->setBrushColor(c);
    // setText does not emit editingFinished, so the new colour is written by the explicit setColor
    // below.
    m_edit->setText(colorText(c));
    setColor(c);
}

void ColorRow::setColor(BgrColor c)
{
    if (Instrument *instrument = current()) {
        // Set again before each write: a listing loads its rows one after another, so the index
        // may by now be that of another colour row.
        sharedColorIndex() = m_colorIndex;
        m_color.set(*instrument, c);
    }
}

// ---- font ----

FontRow::FontRow(PropertyListing &listing, const QString &caption, RowAccess<FontDescription> font)
    : PropertyRow(listing, DefaultHeight), m_font(std::move(font))
{
    setObjectName(QStringLiteral("TEEEFont"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_nameEdit = addEdit(QStringLiteral("Schriftart"), 140, 7, 90, 20);
    m_sizeEdit = addEdit(QStringLiteral("Größe"), 235, 7, 35, 20);
    m_swatch = new ClickableShape(this);
    m_swatch->setObjectName(QStringLiteral("Swatch"));
    m_swatch->setGeometry(275, 8, 52, 26);
    m_swatch->setBrushColor(ColorRow::SwatchBrush);
    m_swatch->setPenColor(ColorRow::SwatchPen);
    m_swatch->setCursor(Qt::PointingHandCursor);
    m_swatch->m_onClick = [this] { chooseColor(); };
    m_arrowButton = addArrowButton(332, 7);
    connect(m_arrowButton, &QToolButton::clicked, this, &FontRow::chooseFont);
    applyOnEditingDone(m_nameEdit);
    applyOnEditingDone(m_sizeEdit);
}

void FontRow::loadFrom(Instrument &instrument)
{
    const auto font = m_font.get(instrument);
    if (!font)
        return;
    m_nameEdit->setText(QString::fromStdString(font->m_name));
    m_sizeEdit->setText(QString::number(font->m_size));
    m_swatch->setBrushColor(shownFontColor(*font));
    // The whole description is kept, because store() writes all of it back; an edit of one part
    // must carry the others along unchanged.
    m_workingFont = *font;
}

void FontRow::apply(QObject *)
{
    bool ok = false;
    // Name and size are handled apart. If the size does not convert, the name is still stored and
    // the size field returns to the last good value: with a working size of 12, a rejected entry
    // is replaced by 12.
    const int32_t size = stringToIntCheck(m_sizeEdit->text().toStdString(), ok);
    m_workingFont.m_name = m_nameEdit->text().toStdString();
    if (ok)
        m_workingFont.m_size = size;
    else
        m_sizeEdit->setText(QString::number(m_workingFont.m_size));
    store();
}

void FontRow::chooseFont()
{
    const auto chosen = RowDialogs::chooseFont(window(), toQFont(m_workingFont));
    if (!chosen)
        return;
    // The toolkit's font carries no colour: the working font keeps its own.
    m_workingFont = fromQFont(*chosen, m_workingFont.m_color);
    if (m_workingFont.m_name.empty())
        m_workingFont.m_name = "default";
    m_swatch->setBrushColor(shownFontColor(m_workingFont));
    m_nameEdit->setText(QString::fromStdString(m_workingFont.m_name));
    m_sizeEdit->setText(QString::number(m_workingFont.m_size));
    store();
}

void FontRow::chooseColor()
{
    const auto chosen = RowDialogs::chooseColor(window(), toQColor(shownFontColor(m_workingFont)));
    if (!chosen)
        return;
    const BgrColor c = fromQColor(*chosen);
    m_swatch->setBrushColor(c);
    // Only the colour changes here; name and size come from the working font, so their fields need
    // no refresh.
    m_workingFont.m_color = c;
    store();
}

void FontRow::store()
{
    // With no current instrument nothing is written, but the working font keeps the edit until the
    // next load replaces it.
    if (Instrument *instrument = current())
        m_font.set(*instrument, m_workingFont);
}

// ---- file name ----

FileNameRow::FileNameRow(PropertyListing &listing, const QString &caption, RowAccess<QString> text)
    : PropertyRow(listing, DefaultHeight), m_initialFolder(QDir::currentPath()),
      m_textAccess(std::move(text))
{
    setObjectName(QStringLiteral("TEEEDateiauswahl"));
    m_label = addLabel(caption, 10, 10, 130, 20);
    m_edit = addEdit(QString(), 140, 7, 187, 20);
    m_arrowButton = addArrowButton(332, 7);
    connect(m_arrowButton, &QToolButton::clicked, this, &FileNameRow::chooseFile);
    applyOnEditingDone(m_edit);
}

void FileNameRow::loadFrom(Instrument &instrument)
{
    if (const auto text = m_textAccess.get(instrument)) {
        m_text = *text;
        m_edit->setText(m_text);
    }
}

void FileNameRow::apply(QObject *)
{
    m_text = m_edit->text();
    if (Instrument *instrument = current())
        m_textAccess.set(*instrument, m_text);
}

void FileNameRow::chooseFile()
{
    // Without a project folder the dialog starts in the directory that was current when the row
    // was built.
    const std::string &projectFolder = projectFile().m_projectFolder;
    const QString folder =
        projectFolder.empty() ? m_initialFolder : QString::fromStdString(projectFolder);
    const auto chosen = RowDialogs::chooseSaveFile(window(), QStringLiteral("Dateiname"), folder);
    if (!chosen)
        return;
    // Only a file directly in the project folder is shortened, as the folders must match exactly.
    // With the folder "C:/proj/" (8 characters), "C:/proj/log.txt" becomes "log.txt", while
    // "C:/proj/sub/log.txt" keeps its full path. The cut counts bytes, which fits because the name
    // is held as UTF-8 here.
    std::string name = chosen->toStdString();
    // A file inside the project folder is kept relative to it, so the project can move.
    if (!projectFolder.empty() && extractFolder(name) == projectFolder)
        name = name.substr(projectFolder.size());
    m_text = QString::fromStdString(name);
    m_edit->setText(m_text);
    if (Instrument *instrument = current())
        m_textAccess.set(*instrument, m_text);
}
