#pragma once

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

#include "core/instrument_core.h"

class RectangleShape;

// What an instrument needs of its edit-mode handle; the edit mode's handle class implements it.
class EditHandleInterface
{
public:
    virtual ~EditHandleInterface() = default;
    // Takes the instrument's current bounds and redraws its picture of the instrument.
    virtual void alignHandle() = 0;
};

// The instrument's link to its edit handle. A handle that is a QObject (the edit mode's handle
// widget, whose Qt parent is the edit layer) is only watched: when the layer deletes it first
// (shutdown), the link reads as empty; otherwise the instrument deletes it. A handle that is no
// QObject is owned outright. So a handle is deleted exactly once, whichever side goes first.
class EditHandleLink
{
public:
    EditHandleLink() = default;
    ~EditHandleLink() { reset(); }
    EditHandleLink(const EditHandleLink &) = delete;
    EditHandleLink &operator=(const EditHandleLink &) = delete;
    EditHandleLink &operator=(std::unique_ptr<EditHandleInterface> handle);

    // The handle, or null when there is none or it has been deleted elsewhere.
    EditHandleInterface *get() const;
    EditHandleInterface *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Deletes the handle if it still exists.
    void reset();

private:
    EditHandleInterface *m_handle = nullptr;
    QPointer<QObject> m_object; // set when handle_ is a QObject
    bool m_isObject = false;
};

// The instrument base: a panel on the run sheet's canvas carrying the shared non-visual state
// (InstrumentCore), the frame rectangle behind everything the kind draws, and the edit handle.
// GUI thread only, except for what InstrumentCore documents as thread-safe.
//
// Ownership: the canvas owns the instrument (Qt parent); the instrument owns Frame and every
// control its kind creates (Qt children) and m_editHandle (see EditHandleLink for a handle widget
// that the edit layer may delete first). The destructor takes the instrument out of the element
// list and the refresh list and destroys m_editHandle before the panel goes.
//
// The resize handler keeps Frame on the whole client area and then calls arrangeControls, so a
// kind only overrides arrangeControls to lay out its controls.
class Instrument : public QFrame, public InstrumentCore
{
    Q_OBJECT
public:
    explicit Instrument(QWidget *canvas);
    ~Instrument() override;

    // The largest width and height of an instrument; a larger size, typed or loaded, is cut to
    // it (the widget's maximum size). What an instrument draws in one piece grows with its area
    // (the style's button panel, the gauge face) and no screen shows more than this anyway.
    static constexpr int MaxExtent = 4096;

    RectangleShape *m_frame = nullptr;
    int32_t m_frameWidth = 6;
    BgrColor m_frameColor = 0xC0C0C0;
    bool m_updateLock = false;
    // Created by each kind's constructor (none for sub-elements).
    EditHandleLink m_editHandle;

    // Base behaviour of the virtual operations that touch the frame.
    void showCompileState() override;
    void hideCompileState() override;
    BgrColor getBackgroundColor() const override;
    void setBackgroundColor(BgrColor c) override;
    void changed() override;
    void setEditOnlyVisible(bool visible) override;
    void setUpdating(bool b);

    // Shared accessors (property panel and project file).
    int getLeft() const { return x(); }
    void setLeft(int v);
    int getTop() const { return y(); }
    void setTop(int v);
    int getWidth() const { return width(); }
    void setWidth(int v);
    int getHeight() const { return height(); }
    void setHeight(int v);
    BgrColor getFrameColor() const { return m_frameColor; }
    void setFrameColor(BgrColor c);
    int32_t getFrameWidth() const { return m_frameWidth; }
    void setFrameWidth(int32_t w);

    // Called after a position or size setter so that the edit mode re-places its selection
    // markers; installed by the edit mode.
    static std::function<void()> placeMarkersHook;

protected:
    void resizeEvent(QResizeEvent *e) override;
};

// Text measurement shared by every kind: the width of a text in a font, and a font's line
// height (the height of "Qg"), as an off-screen bitmap's canvas reports them.
int textWidth(const QFont &font, const QString &text);
int fontLineHeight(const QFont &font);
// The text shortened at its end with "…" so that it fits the width; empty when not even that fits.
QString elidedText(const QFont &font, const QString &text, int width);

// Separable area-averaging picture scaling: rows into an intermediate of the destination's
// width, then columns into the destination. A null image when the size is empty or too large.
QImage scalePicture(const QImage &source, int width, int height);
