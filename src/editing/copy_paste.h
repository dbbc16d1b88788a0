#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <unordered_map>

class Instrument;

// The bytes that go to or come from the clipboard.
using InstrumentStream = QByteArray;

// Copy and paste of instruments through the system clipboard, and the stacking commands.
//
// The clipboard carries no settings, only a 4-byte little-endian identifier of the copied
// instrument under ClipFormat ("CF_QXELEMENT" as a registered format on Windows, a private MIME
// type elsewhere); paste duplicates the instrument that the identifier names at that moment,
// so the duplicate has the settings of paste time.
//
// How an identifier names exactly one instrument of this running program and never one of
// another running copy:
// - It is not a pointer. Copy hands out a number from a per-run counter and keeps it in a
//   table that maps it to a QPointer of the instrument; paste looks the number up there and
//   accepts the instrument only if it is still alive and in the element list. A deleted
//   instrument reads as null, and a new instrument at the same address never inherits the
//   number, so paste after deleting the source does nothing.
// - Next to the identifier, under RunFormat, copy stores a stamp of this run: the process id
//   and a 128-bit random token drawn at start. Paste reads the identifier only when the stamp
//   is this run's, so an identifier from another running copy (whose counter also starts at
//   1) names nothing here.
//
// The stacking commands keep three orders the same: the instruments on the canvas, their
// handles on the edit layer and the element list (which is also the saving order).
//
// One instance for the program's life; GUI thread only.
class CopyPaste
{
public:
    CopyPaste();
    CopyPaste(const CopyPaste &) = delete;
    CopyPaste &operator=(const CopyPaste &) = delete;

    static const QString ClipFormat;
    static const QString RunFormat;

    InstrumentStream m_stream;

    // Puts the instrument's identifier on the clipboard.
    void copyInstrument(Instrument &element);
    // The identifier on the clipboard; ok is false when there is none of this run.
    uint32_t pasteInstrument(bool &ok);

    // The commands of the edit mode.
    void copy(Instrument *element);
    // True when an instrument was duplicated.
    bool paste();
    void toFront(Instrument &element);
    void toBack(Instrument &element);

    // The live instrument of the element list that an identifier names, or null.
    Instrument *instrumentFor(uint32_t id) const;

private:
    uint32_t identifierOf(Instrument &element);

    QByteArray m_runStamp;
    uint32_t m_nextId = 1;
    std::unordered_map<uint32_t, QPointer<Instrument>> m_ids;
};
