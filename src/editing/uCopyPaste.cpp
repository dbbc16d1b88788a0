/*
 * Copies an instrument by putting a number on the clipboard, not its contents, and pastes by
 * looking that number up and duplicating the live instrument. A stamp made once per object travels
 * with the number, so a paste accepts only what this same object copied. The second half changes
 * stacking order, keeping widget, edit handle and element list in step.
 */
#include "editing/uCopyPaste.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtEndian>

#include "core/uElementCore.h"
#include "editing/uEditMode.h"
#include "instruments/uQXControls.h"

// On Windows Qt registers this MIME type as the clipboard format "CF_QXELEMENT".
const QString TCopyPaste::ClipFormat =
    QStringLiteral("application/x-qt-windows-mime;value=\"CF_QXELEMENT\"");
const QString TCopyPaste::RunFormat = QStringLiteral("application/x-pultaro-run");

TCopyPaste::TCopyPaste()
{
    // The process id can recur in a later run; the 16 random bytes keep the two stamps apart.
    const quint64 pid = quint64(QCoreApplication::applicationPid());
    quint64 token[2];
    QRandomGenerator::system()->fillRange(token, 2);
    runStamp_.append(reinterpret_cast<const char *>(&pid), sizeof pid);
    runStamp_.append(reinterpret_cast<const char *>(token), sizeof token);
}

uint32_t TCopyPaste::IdentifierOf(TQXElement &element)
{
    // Forget instruments that are gone; reuse the number of one copied before.
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (it->second.isNull())
            it = ids_.erase(it);
        else if (it->second == &element)
            return it->first;
        else
            ++it;
    }
    // The counter wraps: after 4294967295 comes 0, which is skipped, so 1 is given out.
    uint32_t id = nextId_++;
    if (id == 0) // 0 is never handed out, so a zeroed payload names nothing
        id = nextId_++;
    ids_[id] = &element;
    return id;
}

TQXElement *TCopyPaste::ElementFor(uint32_t id) const
{
    const auto it = ids_.find(id);
    if (it == ids_.end() || it->second.isNull())
        return nullptr;
    TQXElement *e = it->second.data();
    // An instrument may still exist and yet have left the list; it counts as gone.
    return ElementList().Contains(e) ? e : nullptr;
}

void TCopyPaste::CopyElement(TQXElement &element)
{
    Stream.clear();
    const uint32_t id = qToLittleEndian(IdentifierOf(element));
    Stream.append(reinterpret_cast<const char *>(&id), sizeof id);
    auto *data = new QMimeData;
    data->setData(ClipFormat, Stream);
    data->setData(RunFormat, runStamp_);
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(data);
}

// The 0 returned on failure is no signal by itself; callers test ok, which turns true only after
// format, length and stamp have passed.
uint32_t TCopyPaste::PasteElement(bool &ok)
{
    ok = false;
    Stream.clear();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipFormat))
        return 0;
    Stream = data->data(ClipFormat);
    if (Stream.size() < 4)
        return 0;
    // An identifier of another run names nothing here.
    if (data->data(RunFormat) != runStamp_)
        return 0;
    ok = true;
    return qFromLittleEndian<uint32_t>(Stream.constData());
}

void TCopyPaste::Copy(TQXElement *element)
{
    if (element && ElementList().Contains(element))
        CopyElement(*element);
}

bool TCopyPaste::Paste()
{
    bool ok = false;
    const uint32_t id = PasteElement(ok);
    if (!ok)
        return false;
    TQXElement *source = ElementFor(id);
    if (!source)
        return false;
    // Changes made to the source after copying therefore appear in the duplicate.
    source->Duplicate();
    return true;
}

namespace {
TEditComp *handleOf(TQXElement &element)
{
    return dynamic_cast<TEditComp *>(element.EditComp.get());
}
} // namespace

void TCopyPaste::ToFront(TQXElement &element)
{
    element.raise();
    TEditComp *handle = handleOf(element);
    if (handle)
        handle->raise();
    MoveElementToFront(&element);
    // Raising the handle put it above the markers too; this restores layer and markers to the top.
    if (handle)
        handle->Panel().RaiseLayer();
}

void TCopyPaste::ToBack(TQXElement &element)
{
    element.lower();
    TEditComp *handle = handleOf(element);
    if (handle)
        handle->lower();
    MoveElementToBack(&element);
    if (handle)
        handle->Panel().RaiseLayer();
}
