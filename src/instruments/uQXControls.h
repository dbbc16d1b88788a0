#pragma once

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

#include "core/uElementCore.h"

class TShape;

// What an instrument needs of its edit-mode handle; the edit mode's handle class implements it.
class TEditHandleIface
{
public:
    virtual ~TEditHandleIface() = default;
    // Takes the instrument's current bounds and redraws its picture of the instrument.
    virtual void AlignHandle() = 0;
};

// The instrument's link to its edit handle. A handle that is a QObject (the edit mode's handle
// widget, whose Qt parent is the edit layer) is only watched: when the layer deletes it first
// (shutdown), the link reads as empty; otherwise the instrument deletes it. A handle that is no
// QObject is owned outright. So a handle is deleted exactly once, whichever side goes first.
class TEditHandleRef
{
public:
    TEditHandleRef() = default;
    ~TEditHandleRef() { reset(); }
    TEditHandleRef(const TEditHandleRef &) = delete;
    TEditHandleRef &operator=(const TEditHandleRef &) = delete;
    TEditHandleRef &operator=(std::unique_ptr<TEditHandleIface> handle);

    // The handle, or null when there is none or it has been deleted elsewhere.
    TEditHandleIface *get() const;
    TEditHandleIface *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Deletes the handle if it still exists.
    void reset();

private:
    TEditHandleIface *handle_ = nullptr;
    QPointer<QObject> object_; // set when handle_ is a QObject
    bool isObject_ = false;
};

// The instrument base: a panel on the run sheet's canvas carrying the shared non-visual state
// (TElementCore), the frame rectangle behind everything the kind draws, and the edit handle.
// GUI thread only, except for what TElementCore documents as thread-safe.
//
// Ownership: the canvas owns the instrument (Qt parent); the instrument owns Frame and every
// control its kind creates (Qt children) and EditComp (see TEditHandleRef for a handle widget
// that the edit layer may delete first). The destructor takes the instrument out of the element
// list and the refresh list and destroys EditComp before the panel goes.
//
// The resize handler keeps Frame on the whole client area and then calls ArrangeControls, so a
// kind only overrides ArrangeControls to lay out its controls.
class TQXElement : public QFrame, public TElementCore
{
    Q_OBJECT
public:
    explicit TQXElement(QWidget *canvas);
    ~TQXElement() override;

    TShape *Frame = nullptr;
    int32_t FrameWidth = 6;
    TColor FrameColor = 0xC0C0C0;
    bool UpdateLock = false;
    // Created by each kind's constructor (none for sub-elements).
    TEditHandleRef EditComp;

    // Base behaviour of the virtual operations that touch the frame.
    void ShowCompileState() override;
    void HideCompileState() override;
    TColor GetBackgroundColor() const override;
    void SetBackgroundColor(TColor c) override;
    void Changed() override;
    void SetEditOnlyVisible(bool visible) override;
    void SetUpdating(bool b);

    // Shared accessors (property panel and project file).
    int GetLeft() const { return x(); }
    void SetLeft(int v);
    int GetTop() const { return y(); }
    void SetTop(int v);
    int GetWidth() const { return width(); }
    void SetWidth(int v);
    int GetHeight() const { return height(); }
    void SetHeight(int v);
    TColor GetFrameColor() const { return FrameColor; }
    void SetFrameColor(TColor c);
    int32_t GetFrameWidth() const { return FrameWidth; }
    void SetFrameWidth(int32_t w);

    // Called after a position or size setter so that the edit mode re-places its selection
    // markers; installed by the edit mode.
    static std::function<void()> PlaceMarkersHook;

protected:
    void resizeEvent(QResizeEvent *e) override;
};

// Text measurement shared by every kind: the width of a text in a font, and a font's line
// height (the height of "Qg"), as an off-screen bitmap's canvas reports them.
int TextWidth(const QFont &font, const QString &text);
int LineHeight(const QFont &font);

// Separable area-averaging picture scaling: rows into an intermediate of the destination's
// width, then columns into the destination.
QImage ScalePicture(const QImage &source, int width, int height);
