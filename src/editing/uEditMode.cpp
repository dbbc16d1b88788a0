/*
 * Lays an opaque panel over the canvas, on which each instrument is represented by a handle
 * showing a picture of it. Handles pass their mouse events to the panel in canvas coordinates; the
 * panel keeps the selection, moves the handles during a drag and writes positions to the
 * instruments only on release. Keys arrive through an application-wide filter and act on the same
 * selection. Selected handles and their ring markers sit in two parallel lists that must change
 * together. The panel registers itself as the factory for handles, so it has to exist before an
 * instrument can get one.
 */
#include "editing/uEditMode.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "editing/uCopyPaste.h"
#include "editing/uPropertyEditorBase.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"

namespace {
// The one edit layer, for the handle factory (a plain function pointer).
TEditPanel *g_editPanel = nullptr;

// The application-wide key filter; a separate object, so that it never sees the events of the
// objects the layer itself watches.
class TKeyPreview : public QObject
{
public:
    // The panel is the parent, so the filter object is destroyed with it.
    explicit TKeyPreview(TEditPanel &panel) : QObject(&panel), panel_(panel) {}
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Returning true stops the event before it reaches its receiver.
        return panel_.PreviewKey(watched, e) || QObject::eventFilter(watched, e);
    }

private:
    TEditPanel &panel_;
};

// Removes the pointer from the list only; the object itself is not deleted.
template <class T> void eraseValue(std::vector<T *> &v, const T *item)
{
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}
} // namespace

// Next lower multiple of the step. Subtracting 1 first makes a value already on the grid move on:
// with a step of 8, 17 gives 16, 16 gives 8, and 0 stays 0.
int ArrowStepDown(int v)
{
    return ((v - 1) / TEditPanel::ArrowStep) * TEditPanel::ArrowStep;
}

// Next higher multiple of the step: with a step of 8, both 16 and 17 give 24.
int ArrowStepUp(int v)
{
    return (v / TEditPanel::ArrowStep) * TEditPanel::ArrowStep + TEditPanel::ArrowStep;
}

// --- handle -----------------------------------------------------------------------------------

TEditComp::TEditComp(TEditPanel &panel, TQXElement &element)
    : QWidget(&panel), Element(&element), panel_(panel)
{
    setObjectName(QStringLiteral("EditComp"));
    // Right-button presses and releases come to the handle itself; the edit mode opens the menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    panel_.AddHandle(this);
}

TEditComp::~TEditComp()
{
    // Runs whoever deletes the handle, instrument or panel, so the panel's lists hold no dead
    // handle.
    panel_.ForgetHandle(this);
}

void TEditComp::AlignHandle()
{
    panel_.AlignHandle(*this);
}

void TEditComp::paintEvent(QPaintEvent *)
{
    // AlignHandle leaves the picture null for an instrument without area.
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

void TEditComp::mousePressEvent(QMouseEvent *e)
{
    // Canvas coordinates, because the handle itself moves during a drag and its local coordinates
    // would shift with it.
    panel_.EditMouseDown(*this, e->button(), e->modifiers(),
                         mapTo(panel_.HostBox, e->position().toPoint()));
}

void TEditComp::mouseMoveEvent(QMouseEvent *e)
{
    panel_.EditMouseMove(mapTo(panel_.HostBox, e->position().toPoint()));
}

void TEditComp::mouseReleaseEvent(QMouseEvent *e)
{
    panel_.EditMouseUp(*this, e->globalPosition().toPoint());
}

// --- marker -----------------------------------------------------------------------------------

TSelectionMarker::TSelectionMarker(QWidget *layer) : QWidget(layer)
{
    setObjectName(QStringLiteral("SelectionMarker"));
    // The marker covers the handle, so clicks have to pass through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSelectionMarker::PlaceOver(const QWidget &handle)
{
    // Grows the handle's rectangle on all sides: with a ring of 2, a 100 x 50 handle at (10, 10)
    // gets a 104 x 54 marker at (8, 8).
    setGeometry(handle.geometry().adjusted(-Ring, -Ring, Ring, Ring));
}

void TSelectionMarker::paintEvent(QPaintEvent *)
{
    // Only the ring: the handle inside stays visible.
    QPainter p(this);
    const QColor c = ToQColor(Color);
    const int w = width();
    const int h = height();
    p.fillRect(0, 0, w, Ring, c);
    p.fillRect(0, h - Ring, w, Ring, c);
    p.fillRect(0, 0, Ring, h, c);
    p.fillRect(w - Ring, 0, Ring, h, c);
}

// --- layer ------------------------------------------------------------------------------------

TEditPanel::TEditPanel(QWidget *canvas, QWidget *keyScope)
    : QWidget(canvas), HostBox(canvas), keyScope_(keyScope ? keyScope : canvas)
{
    setObjectName(QStringLiteral("EditPanel"));
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Opaque: it hides the instruments, painting itself in the canvas's colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(canvas->rect());
    hide();
    // Watches the canvas for size changes, so that the layer keeps covering it.
    canvas->installEventFilter(this);
    keyPreview_ = new TKeyPreview(*this);
    qApp->installEventFilter(keyPreview_);
    BuildMenus();
    // Both hooks can be replaced or emptied; the callers test them before each call.
    ShowPropertiesFor = [](TQXElement &e) { TPropertyEditor::ShowFor(&e); };
    HideProperties = [] { TPropertyEditor::HidePanel(); };

    g_editPanel = this;
    SetEditHandleFactory(&TEditPanel::MakeHandle);
    TQXElement::PlaceMarkersHook = [this] { PlaceMarkers(); };
}

TEditPanel::~TEditPanel()
{
    // Clears the global hooks only if they still belong to this panel; one built later keeps its
    // registration.
    if (g_editPanel == this) {
        g_editPanel = nullptr;
        SetEditHandleFactory(nullptr);
        TQXElement::PlaceMarkersHook = nullptr;
    }
    // Must go before the members do, since the filter object outlives this body and would call
    // into a half-destroyed panel.
    qApp->removeEventFilter(keyPreview_);
    // With the selection emptied first, the handles deleted below have no marker left to remove.
    // That loop ends because each handle's destructor shortens the list through ForgetHandle.
    ClearMarks();
    // The handles go while this object is whole: each takes itself out of the lists. Their
    // instruments see them gone through their EditComp link.
    while (!handles_.empty())
        delete handles_.back();
}

// A static function, as the factory is a plain pointer, so it finds the panel through the global.
// Without a panel the instrument gets no handle. The caller owns the result; the panel only lists
// it.
std::unique_ptr<TEditHandleIface> TEditPanel::MakeHandle(TQXElement &element)
{
    if (!g_editPanel)
        return nullptr;
    auto handle = std::make_unique<TEditComp>(*g_editPanel, element);
    TEditComp *h = handle.get();
    h->show();
    g_editPanel->AlignHandle(*h);
    // Instruments created later stay under the layer.
    g_editPanel->RaiseLayer();
    return handle;
}

void TEditPanel::AddHandle(TEditComp *h)
{
    handles_.push_back(h);
}

void TEditPanel::ForgetHandle(TEditComp *h)
{
    const auto it = std::find(marked_.begin(), marked_.end(), h);
    if (it != marked_.end()) {
        // The index is taken before anything is erased, because it finds the marker belonging to
        // this handle in the parallel list.
        const auto i = std::size_t(it - marked_.begin());
        delete markers_[i];
        markers_.erase(markers_.begin() + std::ptrdiff_t(i));
        marked_.erase(it);
    }
    eraseValue(handles_, h);
}

// The first menu opens on a handle, the second on the empty layer. Both paste entries lead to the
// same slot, as pasting needs no handle.
void TEditPanel::BuildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem_ToFront = PopupMenu1->addAction(QStringLiteral("Nach Vorne"));
    MenuItem_ToFront->setObjectName(QStringLiteral("MenuItem_ToFront"));
    MenuItem_ToBack = PopupMenu1->addAction(QStringLiteral("Nach Hinten"));
    MenuItem_ToBack->setObjectName(QStringLiteral("MenuItem_ToBack"));
    MenuItem_Line1 = PopupMenu1->addSeparator();
    MenuItem_Line1->setObjectName(QStringLiteral("MenuItem_Line1"));
    MenuItem_Copy = PopupMenu1->addAction(QStringLiteral("Kopieren"));
    MenuItem_Copy->setObjectName(QStringLiteral("MenuItem_Copy"));
    MenuItem_Paste = PopupMenu1->addAction(QStringLiteral("Einfügen"));
    MenuItem_Paste->setObjectName(QStringLiteral("MenuItem_Paste"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem_Paste1 = PopupMenu2->addAction(QStringLiteral("Einfügen"));
    MenuItem_Paste1->setObjectName(QStringLiteral("MenuItem_Paste1"));

    connect(MenuItem_ToFront, &QAction::triggered, this, &TEditPanel::MenuItem_ToFrontClick);
    connect(MenuItem_ToBack, &QAction::triggered, this, &TEditPanel::MenuItem_ToBackClick);
    connect(MenuItem_Copy, &QAction::triggered, this, &TEditPanel::MenuItem_CopyClick);
    connect(MenuItem_Paste, &QAction::triggered, this, &TEditPanel::MenuItem_PasteClick);
    connect(MenuItem_Paste1, &QAction::triggered, this, &TEditPanel::MenuItem_PasteClick);
}

// --- operations -------------------------------------------------------------------------------

void TEditPanel::SetEditMode(bool on)
{
    if (EditModeOn == on)
        return;
    EditModeOn = on;
    if (on) {
        show();
        RaiseLayer();
    } else {
        hide();
        // Leaving the mode drops the selection.
        ClearMarks();
    }
}

void TEditPanel::ClearMarks()
{
    for (TSelectionMarker *m : markers_)
        delete m;
    markers_.clear();
    marked_.clear();
}

void TEditPanel::MarkHandle(TEditComp *h)
{
    // Ignores null, a handle already marked and any beyond MaxMarked. Refusing duplicates matters:
    // a handle listed twice would move twice per drag step.
    if (!h || int(marked_.size()) >= MaxMarked ||
        std::find(marked_.begin(), marked_.end(), h) != marked_.end())
        return;
    marked_.push_back(h);
    auto *marker = new TSelectionMarker(this);
    // Pushed right along with the handle, so that equal indexes keep meaning the same pair.
    markers_.push_back(marker);
    marker->PlaceOver(*h);
    marker->raise();
    marker->show();
}

void TEditPanel::MarkElement(TQXElement *element)
{
    // An instrument without a handle yields null, which MarkHandle ignores.
    MarkHandle(HandleOf(element));
}

TEditComp *TEditPanel::HandleOf(const TQXElement *element) const
{
    for (TEditComp *h : handles_)
        if (h->Element == element)
            return h;
    return nullptr;
}

// Also brings back the markers that a drag has hidden.
void TEditPanel::PlaceMarkers()
{
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        markers_[i]->PlaceOver(*marked_[i]);
        markers_[i]->show();
    }
}

void TEditPanel::DeleteSelection()
{
    if (marked_.empty())
        return;
    // Closed first, so the property panel does not stay open on an instrument about to be deleted.
    CallHideProperties();
    // The instruments are collected separately, because clearing the marks empties the list they
    // come from and each deletion changes the handle list.
    std::vector<TQXElement *> doomed;
    for (TEditComp *h : marked_)
        doomed.push_back(h->Element);
    ClearMarks();
    // The instrument's destructor deletes its handle, which leaves the handle list.
    for (TQXElement *e : doomed)
        delete e;
}

void TEditPanel::AlignHandle(TEditComp &h)
{
    // Can be copied unconverted: the layer fills the canvas from its origin, so both share one
    // coordinate system.
    h.setGeometry(h.Element->geometry());
    // Hidden instruments (the file recorder in run mode) paint themselves too.
    h.picture_ = h.Element->width() > 0 && h.Element->height() > 0 ? h.Element->grab() : QPixmap();
    h.update();
}

void TEditPanel::AlignAllHandles()
{
    for (TEditComp *h : handles_)
        AlignHandle(*h);
}

// Transfers the handle's position to its instrument; the size is left alone. The position is read
// once beforehand, so both coordinates come from the same state even if a setter realigns the
// handle.
void TEditPanel::CommitHandle(TEditComp &h)
{
    TQXElement &e = *h.Element;
    const QPoint target = h.pos();
    e.SetUpdating(true);
    e.SetLeft(target.x());
    e.SetTop(target.y());
    e.SetUpdating(false);
}

void TEditPanel::RaiseLayer()
{
    // Lifts the layer above its siblings on the canvas, then the markers above the handles inside
    // the layer.
    raise();
    for (TSelectionMarker *m : markers_)
        m->raise();
}

// --- mouse ------------------------------------------------------------------------------------

void TEditPanel::HidePanels()
{
    CallHideProperties();
    CallHideChannelList();
}

void TEditPanel::CallHideProperties()
{
    if (HideProperties)
        HideProperties();
}

void TEditPanel::CallHideChannelList()
{
    if (HideChannelList)
        HideChannelList();
}

void TEditPanel::BkgroundMouseDown()
{
    if (!EditModeOn)
        return;
    // A press on the empty layer ends the selection, whichever button it is.
    ClearMarks();
    HidePanels();
    // The layer takes no focus; the canvas does, so the keys work after a click on it.
    HostBox->setFocus(Qt::MouseFocusReason);
}

void TEditPanel::BkgroundMouseUp(Qt::MouseButton button, const QPoint &globalPos)
{
    if (!EditModeOn)
        return;
    if (button == Qt::RightButton)
        PopupMenu2->popup(globalPos);
}

void TEditPanel::EditMouseDown(TEditComp &h, Qt::MouseButton button,
                               Qt::KeyboardModifiers modifiers, const QPoint &canvasPos)
{
    if (!EditModeOn)
        return;
    HostBox->setFocus(Qt::MouseFocusReason);
    // A press without Ctrl reduces the selection to this handle, even if it was one of several
    // marked. A group is therefore dragged with Ctrl held; Ctrl adds handles but does not unmark
    // any.
    if (!(modifiers & Qt::ControlModifier))
        ClearMarks();
    MarkHandle(&h);
    if (button == Qt::LeftButton)
        leftDown_ = true;
    else if (button == Qt::RightButton)
        rightDown_ = true;
    // Reference point for the drag; EditMouseMove measures from here.
    lastPoint_ = canvasPos;
    moved_ = false;
}

// Until the threshold is reached the reference point stays put, so slow movement adds up. With a
// threshold of 4, offsets of 2 and 3 do nothing, 4 starts the drag and shifts by the full 4, and a
// following single pixel shifts by 1. Only the handles move here; the instruments follow on
// release.
void TEditPanel::EditMouseMove(const QPoint &canvasPos)
{
    if (!EditModeOn || marked_.empty() || !(leftDown_ || rightDown_))
        return;
    const QPoint delta = canvasPos - lastPoint_;
    if (std::abs(delta.x()) >= DragThreshold || std::abs(delta.y()) >= DragThreshold) {
        // Set for the right button too: nothing is moved then, but the release no longer opens the
        // menu.
        moved_ = true;
        HidePanels();
    }
    if (leftDown_ && moved_) {
        lastPoint_ = canvasPos;
        for (TEditComp *h : marked_)
            h->move(h->pos() + delta);
        // The rings stay hidden during the drag; PlaceMarkers shows them at the new places on
        // release.
        for (TSelectionMarker *m : markers_)
            m->hide();
    }
}

// Decides between drag and click. A left drag commits all marked handles, a left click shows the
// properties if exactly one handle is marked and hides them otherwise, and a right click opens the
// menu. If both buttons were down, the left one decides.
void TEditPanel::EditMouseUp(TEditComp &h, const QPoint &globalPos)
{
    if (!EditModeOn)
        return;
    PlaceMarkers();
    if (leftDown_) {
        if (moved_) {
            // Copy: a commit must not be able to change the walk.
            const std::vector<TEditComp *> marked = marked_;
            for (TEditComp *m : marked)
                CommitHandle(*m);
        } else {
            CallHideChannelList();
            if (marked_.size() == 1) {
                if (ShowPropertiesFor)
                    ShowPropertiesFor(*marked_.front()->Element);
            } else {
                CallHideProperties();
            }
        }
    } else if (rightDown_ && !moved_) {
        HidePanels();
        popupHandle_ = &h;
        PopupMenu1->popup(globalPos);
    }
    // Both are reset whichever button was released, so the gesture ends with the first release.
    leftDown_ = false;
    rightDown_ = false;
}

void TEditPanel::mousePressEvent(QMouseEvent *)
{
    BkgroundMouseDown();
}

void TEditPanel::mouseMoveEvent(QMouseEvent *e)
{
    EditMouseMove(mapTo(HostBox, e->position().toPoint()));
}

void TEditPanel::mouseReleaseEvent(QMouseEvent *e)
{
    BkgroundMouseUp(e->button(), e->globalPosition().toPoint());
}

void TEditPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole area has to be filled, since the opaque attribute tells Qt not to clear it
    // beforehand.
    p.fillRect(rect(), HostBox->palette().color(QPalette::Window));
}

// --- keys -------------------------------------------------------------------------------------

bool TEditPanel::IsKeyForUs(QObject *receiver) const
{
    // The application filter sees events for objects other than widgets too, such as windows;
    // those are passed over.
    auto *w = qobject_cast<QWidget *>(receiver);
    if (!w || !keyScope_)
        return false;
    // Only the first delivery, to the focus widget (or to the canvas when no window has the
    // focus); the same key passed on to the parents is not handled again.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = HostBox;
    // Keys typed outside the key scope, for instance in another window, stay with their receiver.
    return w == target && (w == keyScope_ || keyScope_->isAncestorOf(w));
}

bool TEditPanel::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == HostBox && e->type() == QEvent::Resize)
        setGeometry(HostBox->rect());
    // The resize is only observed; the canvas still handles it itself.
    return QWidget::eventFilter(watched, e);
}

// True consumes the key press, so the focus widget does not get it.
bool TEditPanel::PreviewKey(QObject *receiver, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !EditModeOn || !IsKeyForUs(receiver))
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    return EditKeyDown(k->key(), k->modifiers());
}

bool TEditPanel::EditKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!EditModeOn)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Tested before the selection, because pasting works with nothing marked. In that case the key
    // is still reported as not handled.
    if (ctrl && key == Qt::Key_V && CopyPaste)
        CopyPaste->Paste();
    if (marked_.empty())
        return false;
    if (ctrl && key == Qt::Key_C) {
        if (CopyPaste)
            CopyPaste->Copy(marked_.front()->Element);
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
               key == Qt::Key_Down) {
        for (TEditComp *h : marked_) {
            // Each handle snaps by its own position, so distances within a group can change: with
            // a step of 10, handles at 13 and 18 both go to 20 on a right arrow.
            QPoint p = h->pos();
            if (key == Qt::Key_Left)
                p.setX(ArrowStepDown(p.x()));
            else if (key == Qt::Key_Right)
                p.setX(ArrowStepUp(p.x()));
            else if (key == Qt::Key_Up)
                p.setY(ArrowStepDown(p.y()));
            else
                p.setY(ArrowStepUp(p.y()));
            h->move(p);
        }
        // The rings follow the handles before the instruments are written.
        PlaceMarkers();
        const std::vector<TEditComp *> marked = marked_;
        for (TEditComp *h : marked)
            CommitHandle(*h);
    } else if (key == Qt::Key_Delete) {
        DeleteSelection();
    }
    // While something is marked, every key press is consumed, including keys without an action
    // here.
    return true;
}

// --- menus ------------------------------------------------------------------------------------

void TEditPanel::MenuItem_ToFrontClick()
{
    // The menu acts on the handle that was right-clicked, not on the whole selection.
    if (EditModeOn && popupHandle_ && CopyPaste)
        CopyPaste->ToFront(*popupHandle_->Element);
}

void TEditPanel::MenuItem_ToBackClick()
{
    if (EditModeOn && popupHandle_ && CopyPaste)
        CopyPaste->ToBack(*popupHandle_->Element);
}

void TEditPanel::MenuItem_CopyClick()
{
    if (EditModeOn && popupHandle_ && CopyPaste)
        CopyPaste->Copy(popupHandle_->Element);
}

void TEditPanel::MenuItem_PasteClick()
{
    if (EditModeOn && CopyPaste)
        CopyPaste->Paste();
}
