#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "editing/mode_parts.h"
#include "instruments/instrument.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class CopyPaste;
class EditLayer;

// An instrument's edit handle: a see-through widget at the instrument's place on the edit layer.
// The instrument paints itself underneath; the handle only catches the mouse and forwards its
// events to the layer, which does all the work. It paints nothing, so entering the edit mode,
// loading or pasting costs no picture of any instrument.
//
// Ownership: its Qt parent is the edit layer and its instrument holds it in m_editHandle
// (EditHandleLink): the instrument deletes it when it goes; when the layer goes first, the
// layer deletes it and the instrument's link reads as empty.
class EditHandle : public QWidget, public EditHandleInterface
{
    Q_OBJECT
public:
    EditHandle(EditLayer &panel, Instrument &element);
    ~EditHandle() override;

    // The instrument the handle stands for; it outlives the handle.
    Instrument *const m_instrument;

    void alignHandle() override;
    EditLayer &panel() const { return m_panel; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    EditLayer &m_panel;
};

// A selection marker: a 2-pixel ring in $CFC45A, 2 pixels outside its handle. It lies on the
// layer in front of the handles, paints only the ring and lets the mouse through.
class SelectionMarker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Ring = 2;
    static constexpr BgrColor Color = 0xCFC45A;

    explicit SelectionMarker(QWidget *layer);
    // Places the marker around the handle's bounds.
    void placeOver(const QWidget &handle);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The edit mode: the see-through layer over the run canvas while editing, the handles on it,
// the selection and the two context menus of the canvas. The instruments show through it as
// they are; a drag moves the marked instruments themselves along with their handles.
//
// One instance, child of the canvas (m_hostBox). While it exists it is the factory of every new
// instrument's handle and receives the instruments' position notifications; both are taken
// back when it goes. Keys are previewed through an application event filter, but only those
// sent to the focus widget inside KeyScope (the run sheet), so keys typed into the property
// panel never reach it. GUI thread only.
//
// The property panel and the channel list are reached through the hooks below: the property
// hooks call PropertyEditor's showFor and hidePanel unless replaced; the channel list's is
// filled by the start-up (an empty hook does nothing).
class EditLayer : public QWidget, public EditModeInterface
{
    Q_OBJECT
public:
    static constexpr int MaxMarked = 100;
    // A press that moves this far on either axis becomes a drag.
    static constexpr int DragThreshold = 5;
    static constexpr int ArrowStep = 10;

    // canvas: the widget that holds the instruments; keyScope: the widget whose keys the edit
    // mode previews (the run sheet), the canvas when null.
    explicit EditLayer(QWidget *canvas, QWidget *keyScope = nullptr);
    ~EditLayer() override;

    QWidget *const m_hostBox;
    bool m_editModeOn = false;
    // Copy, paste and the stacking commands; set by the start-up.
    CopyPaste *m_copyPaste = nullptr;

    std::function<void(Instrument &)> m_showPropertiesFor;
    std::function<void()> m_hideProperties;
    // After the edit mode moved an instrument, so that a panel showing it shows the new place.
    std::function<void(Instrument &)> m_reloadPropertiesFor;
    std::function<void()> m_hideChannelList;

    // The two context menus of the run sheet.
    QMenu *m_instrumentMenu = nullptr;
    QAction *m_toFrontAction = nullptr;
    QAction *m_toBackAction = nullptr;
    QAction *m_menuSeparator = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QMenu *m_canvasMenu = nullptr;
    QAction *m_pasteAction2 = nullptr;

    // EditModeInterface.
    void setEditMode(bool on) override;
    void alignAllHandles() override;
    void deleteSelection() override;

    void clearMarks();
    void markHandle(EditHandle *h);
    // Marks the handle of an instrument (the channel list's selection).
    void markInstrument(Instrument *element);
    void placeMarkers();
    void alignHandle(EditHandle &h);
    void commitHandle(EditHandle &h);
    // Brings the layer to the front of the canvas with the markers in front of the handles.
    void raiseLayer();

    const std::vector<EditHandle *> &handles() const { return m_handles; }
    const std::vector<EditHandle *> &marked() const { return m_marked; }
    const std::vector<SelectionMarker *> &markers() const { return m_markers; }
    EditHandle *handleOf(const Instrument *element) const;
    EditHandle *popupHandle() const { return m_popupHandle; }

    // Event handlers; positions are in canvas coordinates.
    void onBackgroundPressed();
    void onBackgroundReleased(Qt::MouseButton button, const QPoint &globalPos);
    void editMouseDown(EditHandle &h, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint &canvasPos);
    void editMouseMove(const QPoint &canvasPos);
    void editMouseUp(EditHandle &h, const QPoint &globalPos);
    // True when the key was consumed.
    bool editKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The key preview of the run sheet: true when the key was consumed.
    bool previewKey(QObject *receiver, QEvent *e);

    // Menu handlers.
    void onToFrontTriggered();
    void onToBackTriggered();
    void onCopyTriggered();
    void onPasteTriggered();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class EditHandle;
    static std::unique_ptr<EditHandleInterface> makeHandle(Instrument &element);
    void addHandle(EditHandle *h);
    void forgetHandle(EditHandle *h);
    void buildMenus();
    bool isKeyForUs(QObject *receiver) const;
    void hidePanels();
    void callHideProperties();
    void callHideChannelList();

    QPointer<QWidget> m_keyScope;
    QObject *m_keyPreview = nullptr;
    std::vector<EditHandle *> m_handles;
    std::vector<EditHandle *> m_marked;
    std::vector<SelectionMarker *> m_markers;
    bool m_leftDown = false;
    bool m_rightDown = false;
    bool m_moved = false;
    QPoint m_lastPoint;
    QPointer<EditHandle> m_popupHandle;
};

// The arrow keys' target: the next multiple of 10 below (Left, Up) or above (Right, Down),
// with the integer division cutting toward zero.
int arrowStepDown(int v);
int arrowStepUp(int v);
