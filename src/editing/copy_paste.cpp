/*
 * Copies an instrument by putting a number for it on the clipboard and pastes by looking that
 * number up and duplicating the instrument found. copy and paste are the checked entry points over
 * copyInstrument, pasteInstrument and instrumentFor, which share the identifier table, the run
 * stamp and the last clipboard bytes in m_stream. toFront and toBack restack an instrument
 * together with its edit handle.
 */
#include "editing/copy_paste.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtEndian>

#include "core/instrument_core.h"
#include "editing/edit_mode.h"
#include "instruments/instrument.h"

// On Windows Qt registers this MIME type as the clipboard format "CF_QXELEMENT".
const QString CopyPaste::ClipFormat =
    QStringLiteral("application/x-qt-windows-mime;value=\"CF_QXELEMENT\"");
const QString CopyPaste::RunFormat = QStringLiteral("application/x-pultaro-run");

CopyPaste::CopyPaste()
{
    const quint64 pid = quint64(QCoreApplication::applicationPid());
    quint64 token[2];
    QRandomGenerator::system()->fillRange(token, 2);
    // The stamp is 24 bytes: 8 for the process id and 16 for the random token, which tells runs
    // apart even when a process id is reused.
    m_runStamp.append(reinterpret_cast<const char *>(&pid), sizeof pid);
    m_runStamp.append(reinterpret_cast<const char *>(token), sizeof token);
}

uint32_t CopyPaste::identifierOf(Instrument &element)
{
    // Forget instruments that are gone; reuse the number of one copied before.
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        // erase returns the next iterator, so the loop must not advance again after it.
        if (it->second.isNull())
            it = m_ids.erase(it);
        else if (it->second == &element)
            return it->first;
        else
            ++it;
    }
    uint32_t id = m_nextId++;
    if (id == 0) // 0 is never handed out, so a zeroed payload names nothing
        id = m_nextId++;
    m_ids[id] = &element;
    return id;
}

Instrument *CopyPaste::instrumentFor(uint32_t id) const
{
    const auto it = m_ids.find(id);
    if (it == m_ids.end() || it->second.isNull())
        return nullptr;
    Instrument *e = it->second.data();
    return instrumentList().contains(e) ? e : nullptr;
}

void CopyPaste::copyInstrument(Instrument &element)
{
    m_stream.clear();
    // Fixed byte order: identifier 1 is stored as 01 00 00 00.
    const uint32_t id = qToLittleEndian(identifierOf(element));
    m_stream.append(reinterpret_cast<const char *>(&id), sizeof id);
    auto *data = new QMimeData;
    data->setData(ClipFormat, m_stream);
    data->setData(RunFormat, m_runStamp);
    // The clipboard takes ownership of data. Both formats travel in one object, so an identifier
    // never appears without its stamp.
    QGuiApplication::clipboard()->setMimeData(data);
}

uint32_t CopyPaste::pasteInstrument(bool &ok)
{
    ok = false;
    m_stream.clear();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipFormat))
        return 0;
    m_stream = data->data(ClipFormat);
    // Only the first four bytes are read; anything shorter holds no identifier.
    if (m_stream.size() < 4)
        return 0;
    // An identifier of another run names nothing here.
    if (data->data(RunFormat) != m_runStamp)
        return 0;
    ok = true;
    return qFromLittleEndian<uint32_t>(m_stream.constData());
}

void CopyPaste::copy(Instrument *element)
{
    if (element && instrumentList().contains(element))
        copyInstrument(*element);
}

bool CopyPaste::paste()
{
    bool ok = false;
    const uint32_t id = pasteInstrument(ok);
    if (!ok)
        return false;
    Instrument *source = instrumentFor(id);
    if (!source)
        return false;
    source->duplicate();
    return true;
}

namespace {
EditHandle *handleOf(Instrument &element)
{
    return dynamic_cast<EditHandle *>(element.m_editHandle.get());
}
} // namespace

void CopyPaste::toFront(Instrument &element)
{
    element.raise();
    EditHandle *handle = handleOf(element);
    if (handle)
        handle->raise();
    // Raising the element can put it above the edit layer, so raiseLayer comes last to keep the
    // handles reachable by the mouse.
    moveInstrumentToFront(&element);
    if (handle)
        handle->panel().raiseLayer();
}

void CopyPaste::toBack(Instrument &element)
{
    element.lower();
    // Null when the element has no edit handle; then only the element and its list position
    // change.
    EditHandle *handle = handleOf(element);
    if (handle)
        handle->lower();
    moveInstrumentToBack(&element);
    if (handle)
        handle->panel().raiseLayer();
}
