#include "editing/uPropertyEditor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMessageBox>
#include <QScrollArea>

#include <map>
#include <memory>

#include "editing/uPropertyForm.h"
#include "instruments/uColors.h"

namespace {

// The panel's state, kept once for the program.
struct TPanelState
{
    std::map<int32_t, TEEListing *> table;
    // Listings made by CreateListing; they live until the program ends.
    std::vector<std::unique_ptr<TEEListing>> owned;
    // Every listing alive, so that a form created after them can adopt their boxes.
    std::vector<TEEListing *> alive;
    int32_t currentKind = 0;
    QPointer<TQXElement> current;
    QPointer<TPropertyForm> form;
    // Without a host panel (tests of a kind alone) only this flag says whether it is shown.
    bool shownWithoutPanel = false;
};

// Never destroyed: the listings' widgets must not outlive the application object, and the
// program keeps its listings to the end anyway.
TPanelState &state()
{
    static auto *s = new TPanelState;
    return *s;
}

QWidget *hostPanel()
{
    TPropertyForm *form = state().form;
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
// field then gets the focus-out it would have had.
void finishEditing(TEEListing &listing)
{
    QScrollArea *box = listing.RowBox;
    if (!box)
        return;
    QWidget *editing = box->window()->focusWidget();
    const bool inside = editing != nullptr && box->isAncestorOf(editing);
    const bool active = box->window()->isActiveWindow();
    box->setFocus(Qt::OtherFocusReason);
    if (inside && !active) {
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

std::function<void(const QString &)> TPropertyEditor::ShowMessage = defaultMessage;

TEEListing &TPropertyEditor::CreateListing(int32_t kind)
{
    auto &owned = state().owned;
    owned.push_back(std::make_unique<TEEListing>());
    TEEListing &listing = *owned.back();
    RegisterListing(listing, kind);
    return listing;
}

void TPropertyEditor::RegisterListing(TEEListing &listing, int32_t kind)
{
    state().table[kind] = &listing;
    state().currentKind = kind;
}

TEEListing *TPropertyEditor::ListingFor(int32_t kind)
{
    const auto it = state().table.find(kind);
    return it == state().table.end() ? nullptr : it->second;
}

void TPropertyEditor::ShowFor(TQXElement *instrument)
{
    if (instrument == nullptr)
        return;
    TPanelState &s = state();
    TEEListing *before = ListingFor(s.currentKind);
    // The field being edited belongs to the instrument shown before; it is applied to that one.
    if (before && PanelShown())
        finishEditing(*before);
    setPanelShown(true);
    s.current = instrument;
    if (before && before->RowBox)
        before->RowBox->hide();
    s.currentKind = instrument->Kind;
    TEEListing *listing = ListingFor(s.currentKind);
    if (listing == nullptr) {
        ShowMessage(QString::fromUtf8(NoListingMessage));
        return;
    }
    listing->LoadFrom(*instrument);
    if (listing->RowBox) {
        if (s.form)
            listing->RowBox->setGeometry(s.form->rect());
        listing->RowBox->show();
    }
}

void TPropertyEditor::HidePanel()
{
    if (!PanelShown())
        return;
    if (TEEListing *listing = ListingFor(state().currentKind))
        finishEditing(*listing);
    setPanelShown(false);
}

void TPropertyEditor::Restack()
{
    if (TEEListing *listing = CurrentListing())
        listing->RestackRows();
}

bool TPropertyEditor::PanelShown()
{
    if (QWidget *panel = hostPanel())
        return !panel->isHidden();
    return state().shownWithoutPanel;
}

TQXElement *TPropertyEditor::CurrentInstrument()
{
    return state().current;
}

int32_t TPropertyEditor::CurrentKind()
{
    return state().currentKind;
}

TEEListing *TPropertyEditor::CurrentListing()
{
    return ListingFor(state().currentKind);
}

void TPropertyEditor::AttachForm(TPropertyForm *form)
{
    TPanelState &s = state();
    s.form = form;
    for (TEEListing *listing : s.alive) {
        if (!listing->RowBox)
            continue;
        const bool shown = !listing->RowBox->isHidden();
        form->Adopt(listing->RowBox);
        listing->RowBox->setVisible(shown);
    }
    // The panel is hidden until an instrument is edited.
    if (QWidget *panel = form->parentWidget())
        panel->setVisible(s.shownWithoutPanel);
}

void TPropertyEditor::DetachForm(TPropertyForm *form)
{
    // The boxes go with the form (its children); their listings then stay empty.
    if (state().form == form)
        state().form = nullptr;
}

TPropertyForm *TPropertyEditor::Form()
{
    return state().form;
}

void TPropertyEditor::DestroyListings()
{
    TPanelState &s = state();
    s.owned.clear();
    s.current = nullptr;
    s.shownWithoutPanel = false;
}

TEEListing::TEEListing()
{
    TPanelState &s = state();
    RowBox = new QScrollArea(s.form);
    RowBox->setObjectName(QStringLiteral("RowBox"));
    RowBox->setFrameShape(QFrame::NoFrame);
    RowBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RowBox->setWidgetResizable(false);
    RowBox->setFocusPolicy(Qt::StrongFocus);
    QPalette pal = RowBox->palette();
    pal.setColor(QPalette::Window, ToQColor(BoxColor));
    RowBox->setPalette(pal);
    RowBox->setAutoFillBackground(true);
    RowBox->viewport()->setAutoFillBackground(true);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("Rows"));
    rows->setAutoFillBackground(true);
    rows->resize(RowWidth, 0);
    RowBox->setWidget(rows);
    if (s.form)
        RowBox->setGeometry(s.form->rect());
    RowBox->hide();
    // The rows are the box's children and die with it (with the form, when the main window
    // closes); the listing must not reach them afterwards.
    boxGone_ = QObject::connect(RowBox, &QObject::destroyed, [this] { Entries.clear(); });
    s.alive.push_back(this);
}

TEEListing::~TEEListing()
{
    TPanelState &s = state();
    std::erase(s.alive, this);
    for (auto it = s.table.begin(); it != s.table.end();) {
        if (it->second == this)
            it = s.table.erase(it);
        else
            ++it;
    }
    QObject::disconnect(boxGone_);
    // Widgets are only destroyed while the application object exists.
    if (QCoreApplication::instance())
        delete RowBox.data();
}

QWidget *TEEListing::Rows() const
{
    return RowBox ? RowBox->widget() : nullptr;
}

void TEEListing::LoadFrom(TQXElement &instrument)
{
    for (TEEEintrag *row : Entries)
        row->LoadFrom(instrument);
}

void TEEListing::Join(TEEEintrag &row, int height)
{
    Entries.push_back(&row);
    row.setGeometry(0, RunningHeight, RowWidth, height);
    RunningHeight += height;
    FitRows(RunningHeight);
}

void TEEListing::RestackRows()
{
    int top = 0;
    for (TEEEintrag *row : Entries) {
        if (row->isHidden())
            continue;
        row->move(0, top);
        top += row->height();
    }
    FitRows(top);
}

void TEEListing::FitRows(int height)
{
    if (QWidget *rows = Rows())
        rows->resize(RowWidth, height);
}
