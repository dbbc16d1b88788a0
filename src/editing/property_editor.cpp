#include "editing/property_editor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMessageBox>
#include <QScrollArea>

#include <map>
#include <memory>

#include "editing/property_form.h"
#include "instruments/colors.h"
#include "project/project_settings.h"

namespace {

// The panel's state, kept once for the program.
struct PanelState
{
    std::map<int32_t, PropertyListing *> table;
    // Listings made by createListing; they live until the program ends.
    std::vector<std::unique_ptr<PropertyListing>> owned;
    // Every listing alive, so that a form created after them can adopt their boxes.
    std::vector<PropertyListing *> alive;
    int32_t currentKind = 0;
    QPointer<Instrument> current;
    QPointer<PropertyForm> form;
    // Without a host panel (tests of a kind alone) only this flag says whether it is shown.
    bool shownWithoutPanel = false;
};

// Never destroyed: the listings' widgets must not outlive the application object, and the
// program keeps its listings to the end anyway.
PanelState &state()
{
    static auto *s = new PanelState;
    return *s;
}

QWidget *hostPanel()
{
    PropertyForm *form = state().form;
    return form ? form->parentWidget() : nullptr;
}

void setPanelShown(bool shown)
{
    if (QWidget *panel = hostPanel())
        panel->setVisible(shown);
    state().shownWithoutPanel = shown;
}

// Moves the keyboard focus to the listing's box, so that a field still being edited finishes
// editing and writes its value. Qt sends no focus events while the window is not active; the
// field then gets the focus-out it would have had. A focus outside the listing (the canvas
// after a click on an instrument, where the arrow keys and Delete act) stays where it is.
void finishEditing(PropertyListing &listing)
{
    QScrollArea *box = listing.m_rowBox;
    if (!box)
        return;
    QWidget *editing = box->window()->focusWidget();
    const bool inside = editing != nullptr && box->isAncestorOf(editing);
    if (!inside)
        return;
    const bool active = box->window()->isActiveWindow();
    box->setFocus(Qt::OtherFocusReason);
    if (!active) {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(editing, &out);
    }
}

void defaultMessage(const QString &text)
{
    QMessageBox::information(hostPanel() ? hostPanel()->window() : nullptr,
                             QApplication::applicationDisplayName(), text);
}

} // namespace

std::function<void(const QString &)> PropertyEditor::showMessage = defaultMessage;

PropertyListing &PropertyEditor::createListing(int32_t kind)
{
    auto &owned = state().owned;
    owned.push_back(std::make_unique<PropertyListing>());
    PropertyListing &listing = *owned.back();
    registerListing(listing, kind);
    return listing;
}

void PropertyEditor::registerListing(PropertyListing &listing, int32_t kind)
{
    state().table[kind] = &listing;
    state().currentKind = kind;
}

PropertyListing *PropertyEditor::listingFor(int32_t kind)
{
    const auto it = state().table.find(kind);
    return it == state().table.end() ? nullptr : it->second;
}

void PropertyEditor::showFor(Instrument *instrument)
{
    if (instrument == nullptr || dashboardLocked())
        return;
    PanelState &s = state();
    PropertyListing *before = listingFor(s.currentKind);
    // The field being edited belongs to the instrument shown before; it is applied to that one.
    if (before && panelShown())
        finishEditing(*before);
    setPanelShown(true);
    s.current = instrument;
    if (before && before->m_rowBox)
        before->m_rowBox->hide();
    s.currentKind = instrument->m_kind;
    PropertyListing *listing = listingFor(s.currentKind);
    if (listing == nullptr) {
        showMessage(QString::fromUtf8(NoListingMessage));
        return;
    }
    listing->loadFrom(*instrument);
    if (listing->m_rowBox) {
        if (s.form)
            listing->m_rowBox->setGeometry(s.form->rect());
        listing->m_rowBox->show();
    }
}

void PropertyEditor::hidePanel()
{
    if (!panelShown())
        return;
    if (PropertyListing *listing = listingFor(state().currentKind))
        finishEditing(*listing);
    setPanelShown(false);
}

void PropertyEditor::reloadFor(Instrument *instrument)
{
    if (instrument == nullptr || instrument != currentInstrument() || !panelShown())
        return;
    if (PropertyListing *listing = currentListing())
        listing->loadFrom(*instrument);
}

void PropertyEditor::restack()
{
    if (PropertyListing *listing = currentListing())
        listing->restackRows();
}

bool PropertyEditor::panelShown()
{
    if (QWidget *panel = hostPanel())
        return !panel->isHidden();
    return state().shownWithoutPanel;
}

Instrument *PropertyEditor::currentInstrument()
{
    return state().current;
}

int32_t PropertyEditor::currentKind()
{
    return state().currentKind;
}

PropertyListing *PropertyEditor::currentListing()
{
    return listingFor(state().currentKind);
}

void PropertyEditor::attachForm(PropertyForm *form)
{
    PanelState &s = state();
    s.form = form;
    for (PropertyListing *listing : s.alive) {
        if (!listing->m_rowBox)
            continue;
        const bool shown = !listing->m_rowBox->isHidden();
        form->adopt(listing->m_rowBox);
        listing->m_rowBox->setVisible(shown);
    }
    // The panel is hidden until an instrument is edited.
    if (QWidget *panel = form->parentWidget())
        panel->setVisible(s.shownWithoutPanel);
}

void PropertyEditor::detachForm(PropertyForm *form)
{
    // The boxes go with the form (its children); their listings then stay empty.
    if (state().form == form)
        state().form = nullptr;
}

PropertyForm *PropertyEditor::form()
{
    return state().form;
}

void PropertyEditor::destroyListings()
{
    PanelState &s = state();
    s.owned.clear();
    s.current = nullptr;
    s.shownWithoutPanel = false;
}

PropertyListing::PropertyListing()
{
    PanelState &s = state();
    m_rowBox = new QScrollArea(s.form);
    m_rowBox->setObjectName(QStringLiteral("RowBox"));
    m_rowBox->setFrameShape(QFrame::NoFrame);
    m_rowBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rowBox->setWidgetResizable(false);
    m_rowBox->setFocusPolicy(Qt::StrongFocus);
    QPalette pal = m_rowBox->palette();
    pal.setColor(QPalette::Window, toQColor(BoxColor));
    m_rowBox->setPalette(pal);
    m_rowBox->setAutoFillBackground(true);
    m_rowBox->viewport()->setAutoFillBackground(true);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("Rows"));
    rows->setAutoFillBackground(true);
    rows->resize(RowWidth, 0);
    m_rowBox->setWidget(rows);
    if (s.form)
        m_rowBox->setGeometry(s.form->rect());
    m_rowBox->hide();
    // The rows are the box's children and die with it (with the form, when the main window
    // closes); the listing must not reach them afterwards.
    m_boxGone = QObject::connect(m_rowBox, &QObject::destroyed, [this] { m_entries.clear(); });
    s.alive.push_back(this);
}

PropertyListing::~PropertyListing()
{
    PanelState &s = state();
    std::erase(s.alive, this);
    for (auto it = s.table.begin(); it != s.table.end();) {
        if (it->second == this)
            it = s.table.erase(it);
        else
            ++it;
    }
    QObject::disconnect(m_boxGone);
    // Widgets are only destroyed while the application object exists.
    if (QCoreApplication::instance())
        delete m_rowBox.data();
}

QWidget *PropertyListing::rows() const
{
    return m_rowBox ? m_rowBox->widget() : nullptr;
}

void PropertyListing::loadFrom(Instrument &instrument)
{
    for (PropertyRow *row : m_entries)
        row->loadFrom(instrument);
}

void PropertyListing::join(PropertyRow &row, int height)
{
    m_entries.push_back(&row);
    row.setGeometry(0, m_runningHeight, RowWidth, height);
    m_runningHeight += height;
    fitRows(m_runningHeight);
}

void PropertyListing::restackRows()
{
    int top = 0;
    for (PropertyRow *row : m_entries) {
        if (row->isHidden())
            continue;
        row->move(0, top);
        top += row->height();
    }
    fitRows(top);
}

void PropertyListing::fitRows(int height)
{
    if (QWidget *content = rows())
        content->resize(RowWidth, height);
}
