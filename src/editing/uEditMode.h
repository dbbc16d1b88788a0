#pragma once

#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/uModeParts.h"
#include "instruments/uQXControls.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class TCopyPaste;
class TEditPanel;

// An instrument's edit handle: a picture of the instrument at the instrument's place on the
// edit layer. It forwards its mouse events to the layer, which does all the work.
//
// Ownership: its Qt parent is the edit layer and its instrument holds it in EditComp
// (TEditHandleRef): the instrument deletes it when it goes; when the layer goes first, the
// layer deletes it and the instrument's link reads as empty.
class TEditComp : public QWidget, public TEditHandleIface
{
    Q_OBJECT
public:
    TEditComp(TEditPanel &panel, TQXElement &element);
    ~TEditComp() override;

    // The instrument the handle stands for; it outlives the handle.
    TQXElement *const Element;

    void AlignHandle() override;
    const QPixmap &Picture() const { return picture_; }
    TEditPanel &Panel() const { return panel_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    friend class TEditPanel;
    TEditPanel &panel_;
    QPixmap picture_;
};

// A selection marker: a 2-pixel ring in $CFC45A, 2 pixels outside its handle. It lies on the
// layer in front of the handles, paints only the ring and lets the mouse through.
class TSelectionMarker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Ring = 2;
    static constexpr TColor Color = 0xCFC45A;

    explicit TSelectionMarker(QWidget *layer);
    // Places the marker around the handle's bounds.
    void PlaceOver(const QWidget &handle);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The edit mode: the layer that covers the run canvas while editing, the handles on it, the
// selection and the two context menus of the canvas.
//
// One instance, child of the canvas (HostBox). While it exists it is the factory of every new
// instrument's handle and receives the instruments' position notifications; both are taken
// back when it goes. Keys are previewed through an application event filter, but only those
// sent to the focus widget inside KeyScope (the run sheet), so keys typed into the property
// panel never reach it. GUI thread only.
//
// The property panel and the channel list are reached through the hooks below: the property
// hooks call TPropertyEditor's ShowFor and HidePanel unless replaced; the channel list's is
// filled by the start-up (an empty hook does nothing).
class TEditPanel : public QWidget, public TEditModeIface
{
    Q_OBJECT
public:
    static constexpr int MaxMarked = 100;
    // A press that moves this far on either axis becomes a drag.
    static constexpr int DragThreshold = 5;
    static constexpr int ArrowStep = 10;

    // canvas: the widget that holds the instruments; keyScope: the widget whose keys the edit
    // mode previews (the run sheet), the canvas when null.
    explicit TEditPanel(QWidget *canvas, QWidget *keyScope = nullptr);
    ~TEditPanel() override;

    QWidget *const HostBox;
    bool EditModeOn = false;
    // Copy, paste and the stacking commands; set by the start-up.
    TCopyPaste *CopyPaste = nullptr;

    std::function<void(TQXElement &)> ShowPropertiesFor;
    std::function<void()> HideProperties;
    std::function<void()> HideChannelList;

    // The two context menus of the run sheet.
    QMenu *PopupMenu1 = nullptr;
    QAction *MenuItem_ToFront = nullptr;
    QAction *MenuItem_ToBack = nullptr;
    QAction *MenuItem_Line1 = nullptr;
    QAction *MenuItem_Copy = nullptr;
    QAction *MenuItem_Paste = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *MenuItem_Paste1 = nullptr;

    // TEditModeIface.
    void SetEditMode(bool on) override;
    void AlignAllHandles() override;
    void DeleteSelection() override;

    void ClearMarks();
    void MarkHandle(TEditComp *h);
    // Marks the handle of an instrument (the channel list's selection).
    void MarkElement(TQXElement *element);
    void PlaceMarkers();
    void AlignHandle(TEditComp &h);
    void CommitHandle(TEditComp &h);
    // Brings the layer to the front of the canvas with the markers in front of the handles.
    void RaiseLayer();

    const std::vector<TEditComp *> &Handles() const { return handles_; }
    const std::vector<TEditComp *> &Marked() const { return marked_; }
    const std::vector<TSelectionMarker *> &Markers() const { return markers_; }
    TEditComp *HandleOf(const TQXElement *element) const;
    TEditComp *PopupHandle() const { return popupHandle_; }

    // Event handlers; positions are in canvas coordinates.
    void BkgroundMouseDown();
    void BkgroundMouseUp(Qt::MouseButton button, const QPoint &globalPos);
    void EditMouseDown(TEditComp &h, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint &canvasPos);
    void EditMouseMove(const QPoint &canvasPos);
    void EditMouseUp(TEditComp &h, const QPoint &globalPos);
    // True when the key was consumed.
    bool EditKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The key preview of the run sheet: true when the key was consumed.
    bool PreviewKey(QObject *receiver, QEvent *e);

    // Menu handlers.
    void MenuItem_ToFrontClick();
    void MenuItem_ToBackClick();
    void MenuItem_CopyClick();
    void MenuItem_PasteClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class TEditComp;
    static std::unique_ptr<TEditHandleIface> MakeHandle(TQXElement &element);
    void AddHandle(TEditComp *h);
    void ForgetHandle(TEditComp *h);
    void BuildMenus();
    bool IsKeyForUs(QObject *receiver) const;
    void HidePanels();
    void CallHideProperties();
    void CallHideChannelList();

    QPointer<QWidget> keyScope_;
    QObject *keyPreview_ = nullptr;
    std::vector<TEditComp *> handles_;
    std::vector<TEditComp *> marked_;
    std::vector<TSelectionMarker *> markers_;
    bool leftDown_ = false;
    bool rightDown_ = false;
    bool moved_ = false;
    QPoint lastPoint_;
    QPointer<TEditComp> popupHandle_;
};

// The arrow keys' target: the next multiple of 10 below (Left, Up) or above (Right, Down),
// with the integer division cutting toward zero.
int ArrowStepDown(int v);
int ArrowStepUp(int v);
