#include "editing/edit_mode.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "editing/copy_paste.h"
#include "editing/property_editor_base.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/send_repeater.h"
#include "project/project_settings.h"

namespace {
// The one edit layer, for the handle factory (a plain function pointer).
EditLayer *g_editPanel = nullptr;

// The application-wide key filter; a separate object, so that it never sees the events of the
// objects the layer itself watches.
class KeyPreview : public QObject
{
public:
    explicit KeyPreview(EditLayer &panel) : QObject(&panel), m_panel(panel) {}
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        return m_panel.previewKey(watched, e) || QObject::eventFilter(watched, e);
    }

private:
    EditLayer &m_panel;
};

template <class T> void eraseValue(std::vector<T *> &v, const T *item)
{
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}
} // namespace

int arrowStepDown(int v)
{
    return ((v - 1) / EditLayer::ArrowStep) * EditLayer::ArrowStep;
}

int arrowStepUp(int v)
{
    return (v / EditLayer::ArrowStep) * EditLayer::ArrowStep + EditLayer::ArrowStep;
}

// --- handle -----------------------------------------------------------------------------------

EditHandle::EditHandle(EditLayer &panel, Instrument &element)
    : QWidget(&panel), m_instrument(&element), m_panel(panel)
{
    setObjectName(QStringLiteral("EditComp"));
    // Neither opaque nor painting: the instrument underneath shows itself. Without updates, a
    // handle is never queued for repainting, which would cost a walk over all its siblings for
    // each of them whenever the layer is shown.
    setUpdatesEnabled(false);
    // Right-button presses and releases come to the handle itself; the edit mode opens the menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_panel.addHandle(this);
}

EditHandle::~EditHandle()
{
    m_panel.forgetHandle(this);
}

void EditHandle::alignHandle()
{
    m_panel.alignHandle(*this);
}

void EditHandle::mousePressEvent(QMouseEvent *e)
{
    m_panel.editMouseDown(*this, e->button(), e->modifiers(),
                          mapTo(m_panel.m_hostBox, e->position().toPoint()));
}

void EditHandle::mouseMoveEvent(QMouseEvent *e)
{
    m_panel.editMouseMove(mapTo(m_panel.m_hostBox, e->position().toPoint()));
}

void EditHandle::mouseReleaseEvent(QMouseEvent *e)
{
    m_panel.editMouseUp(*this, e->globalPosition().toPoint());
}

// --- marker -----------------------------------------------------------------------------------

SelectionMarker::SelectionMarker(QWidget *layer) : QWidget(layer)
{
    setObjectName(QStringLiteral("SelectionMarker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionMarker::placeOver(const QWidget &handle)
{
    setGeometry(handle.geometry().adjusted(-Ring, -Ring, Ring, Ring));
}

void SelectionMarker::paintEvent(QPaintEvent *)
{
    // Only the ring: the handle inside stays visible.
    QPainter p(this);
    const QColor c = toQColor(Color);
    const int w = width();
    const int h = height();
    p.fillRect(0, 0, w, Ring, c);
    p.fillRect(0, h - Ring, w, Ring, c);
    p.fillRect(0, 0, Ring, h, c);
    p.fillRect(w - Ring, 0, Ring, h, c);
}

// --- layer ------------------------------------------------------------------------------------

EditLayer::EditLayer(QWidget *canvas, QWidget *keyScope)
    : QWidget(canvas), m_hostBox(canvas), m_keyScope(keyScope ? keyScope : canvas)
{
    setObjectName(QStringLiteral("EditPanel"));
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Not opaque and painting nothing: the canvas and its instruments show as they are.
    setGeometry(canvas->rect());
    hide();
    canvas->installEventFilter(this);
    m_keyPreview = new KeyPreview(*this);
    qApp->installEventFilter(m_keyPreview);
    buildMenus();
    m_showPropertiesFor = [](Instrument &e) { PropertyEditor::showFor(&e); };
    m_hideProperties = [] { PropertyEditor::hidePanel(); };
    m_reloadPropertiesFor = [](Instrument &e) { PropertyEditor::reloadFor(&e); };

    g_editPanel = this;
    setEditHandleFactory(&EditLayer::makeHandle);
    Instrument::placeMarkersHook = [this] { placeMarkers(); };
}

EditLayer::~EditLayer()
{
    if (g_editPanel == this) {
        g_editPanel = nullptr;
        setEditHandleFactory(nullptr);
        Instrument::placeMarkersHook = nullptr;
    }
    // The edit mode ends with its layer; repeats may start again.
    if (m_editModeOn)
        SendRepeater::setEditMode(false);
    qApp->removeEventFilter(m_keyPreview);
    clearMarks();
    // The handles go while this object is whole: each takes itself out of the lists. Their
    // instruments see them gone through their m_editHandle link.
    while (!m_handles.empty())
        delete m_handles.back();
}

std::unique_ptr<EditHandleInterface> EditLayer::makeHandle(Instrument &element)
{
    if (!g_editPanel)
        return nullptr;
    auto handle = std::make_unique<EditHandle>(*g_editPanel, element);
    EditHandle *h = handle.get();
    h->show();
    g_editPanel->alignHandle(*h);
    // Instruments created later stay under the layer.
    g_editPanel->raiseLayer();
    return handle;
}

void EditLayer::addHandle(EditHandle *h)
{
    m_handles.push_back(h);
}

void EditLayer::forgetHandle(EditHandle *h)
{
    const auto it = std::find(m_marked.begin(), m_marked.end(), h);
    if (it != m_marked.end()) {
        const auto i = std::size_t(it - m_marked.begin());
        delete m_markers[i];
        m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
        m_marked.erase(it);
    }
    eraseValue(m_handles, h);
}

void EditLayer::buildMenus()
{
    m_instrumentMenu = new QMenu(this);
    m_instrumentMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_toFrontAction = m_instrumentMenu->addAction(QStringLiteral("Nach Vorne"));
    m_toFrontAction->setObjectName(QStringLiteral("MenuItem_ToFront"));
    m_toBackAction = m_instrumentMenu->addAction(QStringLiteral("Nach Hinten"));
    m_toBackAction->setObjectName(QStringLiteral("MenuItem_ToBack"));
    m_menuSeparator = m_instrumentMenu->addSeparator();
    m_menuSeparator->setObjectName(QStringLiteral("MenuItem_Line1"));
    m_copyAction = m_instrumentMenu->addAction(QStringLiteral("Kopieren"));
    m_copyAction->setObjectName(QStringLiteral("MenuItem_Copy"));
    m_pasteAction = m_instrumentMenu->addAction(QStringLiteral("Einfügen"));
    m_pasteAction->setObjectName(QStringLiteral("MenuItem_Paste"));

    m_canvasMenu = new QMenu(this);
    m_canvasMenu->setObjectName(QStringLiteral("PopupMenu2"));
    m_pasteAction2 = m_canvasMenu->addAction(QStringLiteral("Einfügen"));
    m_pasteAction2->setObjectName(QStringLiteral("MenuItem_Paste1"));

    connect(m_toFrontAction, &QAction::triggered, this, &EditLayer::onToFrontTriggered);
    connect(m_toBackAction, &QAction::triggered, this, &EditLayer::onToBackTriggered);
    connect(m_copyAction, &QAction::triggered, this, &EditLayer::onCopyTriggered);
    connect(m_pasteAction, &QAction::triggered, this, &EditLayer::onPasteTriggered);
    connect(m_pasteAction2, &QAction::triggered, this, &EditLayer::onPasteTriggered);
}

// --- operations -------------------------------------------------------------------------------

void EditLayer::setEditMode(bool on)
{
    // A locked dashboard is never edited: every editing path below asks for the edit mode.
    if (on && dashboardLocked())
        on = false;
    if (m_editModeOn == on)
        return;
    m_editModeOn = on;
    // No frame goes out again by itself while the dashboard is being edited.
    SendRepeater::setEditMode(on);
    if (on) {
        show();
        raiseLayer();
    } else {
        hide();
        clearMarks();
    }
}

void EditLayer::clearMarks()
{
    for (SelectionMarker *m : m_markers)
        delete m;
    m_markers.clear();
    m_marked.clear();
}

void EditLayer::markHandle(EditHandle *h)
{
    if (!h || int(m_marked.size()) >= MaxMarked ||
        std::find(m_marked.begin(), m_marked.end(), h) != m_marked.end())
        return;
    m_marked.push_back(h);
    auto *marker = new SelectionMarker(this);
    m_markers.push_back(marker);
    marker->placeOver(*h);
    marker->raise();
    marker->show();
}

void EditLayer::markInstrument(Instrument *element)
{
    markHandle(handleOf(element));
}

EditHandle *EditLayer::handleOf(const Instrument *element) const
{
    for (EditHandle *h : m_handles)
        if (h->m_instrument == element)
            return h;
    return nullptr;
}

void EditLayer::placeMarkers()
{
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        m_markers[i]->placeOver(*m_marked[i]);
        m_markers[i]->show();
    }
}

void EditLayer::deleteSelection()
{
    if (m_marked.empty() || dashboardLocked())
        return;
    callHideProperties();
    std::vector<Instrument *> doomed;
    for (EditHandle *h : m_marked)
        doomed.push_back(h->m_instrument);
    clearMarks();
    // The instrument's destructor deletes its handle, which leaves the handle list.
    for (Instrument *e : doomed)
        delete e;
}

void EditLayer::alignHandle(EditHandle &h)
{
    // The handle paints nothing: a handle that stays where it is costs no repaint.
    h.setGeometry(h.m_instrument->geometry());
}

void EditLayer::alignAllHandles()
{
    for (EditHandle *h : m_handles)
        alignHandle(*h);
}

void EditLayer::commitHandle(EditHandle &h)
{
    Instrument &e = *h.m_instrument;
    const QPoint target = h.pos();
    e.setUpdating(true);
    e.setLeft(target.x());
    e.setTop(target.y());
    e.setUpdating(false);
    if (m_reloadPropertiesFor)
        m_reloadPropertiesFor(e);
}

void EditLayer::raiseLayer()
{
    raise();
    for (SelectionMarker *m : m_markers)
        m->raise();
}

// --- mouse ------------------------------------------------------------------------------------

void EditLayer::hidePanels()
{
    callHideProperties();
    callHideChannelList();
}

void EditLayer::callHideProperties()
{
    if (m_hideProperties)
        m_hideProperties();
}

void EditLayer::callHideChannelList()
{
    if (m_hideChannelList)
        m_hideChannelList();
}

void EditLayer::onBackgroundPressed()
{
    if (!m_editModeOn)
        return;
    clearMarks();
    hidePanels();
    // The layer takes no focus; the canvas does, so the keys work after a click on it.
    m_hostBox->setFocus(Qt::MouseFocusReason);
}

void EditLayer::onBackgroundReleased(Qt::MouseButton button, const QPoint &globalPos)
{
    if (!m_editModeOn)
        return;
    if (button == Qt::RightButton)
        m_canvasMenu->popup(globalPos);
}

void EditLayer::editMouseDown(EditHandle &h, Qt::MouseButton button,
                              Qt::KeyboardModifiers modifiers, const QPoint &canvasPos)
{
    if (!m_editModeOn)
        return;
    m_hostBox->setFocus(Qt::MouseFocusReason);
    if (!(modifiers & Qt::ControlModifier))
        clearMarks();
    markHandle(&h);
    if (button == Qt::LeftButton)
        m_leftDown = true;
    else if (button == Qt::RightButton)
        m_rightDown = true;
    m_lastPoint = canvasPos;
    m_moved = false;
}

void EditLayer::editMouseMove(const QPoint &canvasPos)
{
    if (!m_editModeOn || m_marked.empty() || !(m_leftDown || m_rightDown))
        return;
    const QPoint delta = canvasPos - m_lastPoint;
    if (std::abs(delta.x()) >= DragThreshold || std::abs(delta.y()) >= DragThreshold) {
        m_moved = true;
        hidePanels();
    }
    if (m_leftDown && m_moved) {
        m_lastPoint = canvasPos;
        // The instruments themselves move, so the user sees them as they are; their settings
        // take the new place at the release.
        for (EditHandle *h : m_marked) {
            h->move(h->pos() + delta);
            h->m_instrument->move(h->pos());
        }
        for (SelectionMarker *m : m_markers)
            m->hide();
    }
}

void EditLayer::editMouseUp(EditHandle &h, const QPoint &globalPos)
{
    if (!m_editModeOn)
        return;
    placeMarkers();
    if (m_leftDown) {
        if (m_moved) {
            // Copy: a commit must not be able to change the walk.
            const std::vector<EditHandle *> marked = m_marked;
            for (EditHandle *m : marked)
                commitHandle(*m);
        } else {
            callHideChannelList();
            if (m_marked.size() == 1) {
                if (m_showPropertiesFor)
                    m_showPropertiesFor(*m_marked.front()->m_instrument);
            } else {
                callHideProperties();
            }
        }
    } else if (m_rightDown && !m_moved) {
        hidePanels();
        m_popupHandle = &h;
        m_instrumentMenu->popup(globalPos);
    }
    m_leftDown = false;
    m_rightDown = false;
}

void EditLayer::mousePressEvent(QMouseEvent *)
{
    onBackgroundPressed();
}

void EditLayer::mouseMoveEvent(QMouseEvent *e)
{
    editMouseMove(mapTo(m_hostBox, e->position().toPoint()));
}

void EditLayer::mouseReleaseEvent(QMouseEvent *e)
{
    onBackgroundReleased(e->button(), e->globalPosition().toPoint());
}

// --- keys -------------------------------------------------------------------------------------

bool EditLayer::isKeyForUs(QObject *receiver) const
{
    auto *w = qobject_cast<QWidget *>(receiver);
    if (!w || !m_keyScope)
        return false;
    // Only the first delivery, to the focus widget (or to the canvas when no window has the
    // focus); the same key passed on to the parents is not handled again.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = m_hostBox;
    return w == target && (w == m_keyScope || m_keyScope->isAncestorOf(w));
}

bool EditLayer::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_hostBox && e->type() == QEvent::Resize)
        setGeometry(m_hostBox->rect());
    return QWidget::eventFilter(watched, e);
}

bool EditLayer::previewKey(QObject *receiver, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !m_editModeOn || !isKeyForUs(receiver))
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    return editKeyDown(k->key(), k->modifiers());
}

bool EditLayer::editKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_editModeOn)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_V && m_copyPaste)
        m_copyPaste->paste();
    if (m_marked.empty())
        return false;
    if (ctrl && key == Qt::Key_C) {
        if (m_copyPaste)
            m_copyPaste->copy(m_marked.front()->m_instrument);
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
               key == Qt::Key_Down) {
        for (EditHandle *h : m_marked) {
            QPoint p = h->pos();
            if (key == Qt::Key_Left)
                p.setX(arrowStepDown(p.x()));
            else if (key == Qt::Key_Right)
                p.setX(arrowStepUp(p.x()));
            else if (key == Qt::Key_Up)
                p.setY(arrowStepDown(p.y()));
            else
                p.setY(arrowStepUp(p.y()));
            h->move(p);
        }
        placeMarkers();
        const std::vector<EditHandle *> marked = m_marked;
        for (EditHandle *h : marked)
            commitHandle(*h);
    } else if (key == Qt::Key_Delete) {
        deleteSelection();
    }
    return true;
}

// --- menus ------------------------------------------------------------------------------------

void EditLayer::onToFrontTriggered()
{
    if (m_editModeOn && m_popupHandle && m_copyPaste)
        m_copyPaste->toFront(*m_popupHandle->m_instrument);
}

void EditLayer::onToBackTriggered()
{
    if (m_editModeOn && m_popupHandle && m_copyPaste)
        m_copyPaste->toBack(*m_popupHandle->m_instrument);
}

void EditLayer::onCopyTriggered()
{
    if (m_editModeOn && m_popupHandle && m_copyPaste)
        m_copyPaste->copy(m_popupHandle->m_instrument);
}

void EditLayer::onPasteTriggered()
{
    if (m_editModeOn && m_copyPaste)
        m_copyPaste->paste();
}
