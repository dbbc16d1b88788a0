/*
 * Turns objects into sections of text lines and back, a tag line followed by one "key value" line
 * per entry. A TFLSet joins a tag to a factory and entries, TFLSetList picks the set for a tag
 * line, and TFileLoad runs both over one current device. Opening sets the device and the read or
 * write state, the section loops work on it, and CloseFile ends it and reports write failures. The
 * tag line that ends one section reaches the next through a single pushed-back line.
 */
#include "project/uFileLoader.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QtGlobal>

#include "core/uConvert.h"
#include "core/uElementCore.h"

namespace {

std::string_view trimTrailingControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return text;
}

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The reader's only test for a section start. A line beginning with Q ends the section being read
// even if no set knows its tag, so an entry key must not begin with Q.
bool opensSection(std::string_view line)
{
    return !line.empty() && line.front() == 'Q';
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

} // namespace

// --- TFLSet ---

TFLSet::TFLSet(std::string_view tag, TFactory factory) : Factory(std::move(factory))
{
    SetTag(tag);
}

void TFLSet::SetTag(std::string_view tag)
{
    // SaveSet writes this cut tag and FindForLine compares with it, so a tag longer than the limit
    // still matches its own files.
    tag_ = CutUtf8(tag, MaxTagLength);
}

TFLEintrag &TFLSet::Add(std::unique_ptr<TFLEintrag> entry)
{
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

TFLEintrag *TFLSet::FindEntry(std::string_view key) const
{
    for (const auto &entry : entries_)
        if (entry->Key() == key)
            return entry.get();
    return nullptr;
}

void TFLSet::ValueCopy(TFLObject &target, TFLObject &source) const
{
    for (const auto &entry : entries_)
        entry->ValueCopy(target, source);
}

// --- TFLSetList ---

TFLSet &TFLSetList::CreateSet(std::string_view tag, TFLSet::TFactory factory)
{
    // Sets are held by pointer, so references handed out earlier stay valid when the vector grows.
    sets_.push_back(std::make_unique<TFLSet>(tag, std::move(factory)));
    return *sets_.back();
}

TFLSet *TFLSetList::FindForLine(std::string_view line) const
{
    // This is a prefix test, so creation order matters: with "QXBAR" created before "QXBARGRAPH",
    // a "QXBARGRAPH" line would select the first. A tag needs a character other than a blank,
    // because an empty prefix matches every line.
    for (const auto &set : sets_)
        if (line.starts_with(trimTrailingBlanks(set->Tag())))
            return set.get();
    return nullptr;
}

TFLSetList &FLSetList()
{
    static TFLSetList list;
    return list;
}

// --- TFileLoad ---

TFileLoad::TFileLoad(TFLSetList &sets) : sets_(sets) {}

TFileLoad::~TFileLoad()
{
    // A save still open here is abandoned, not committed. The cast gives null for a file being
    // read and for no file at all.
    if (auto *save = dynamic_cast<QSaveFile *>(ownedFile_.get()))
        save->cancelWriting();
}

TFileLoad &FileLoad()
{
    // FLSetList() completes its construction first, so the list is destroyed after the loader that
    // refers to it.
    static TFileLoad fileLoad(FLSetList());
    return fileLoad;
}

bool TFileLoad::SaveProject()
{
    if (ProjectFileName.empty() || !OpenWrite(QString::fromStdString(ProjectFileName)))
        return false;
    saveSections();
    return CloseFile();
}

bool TFileLoad::SaveProject(QIODevice &device)
{
    if (!OpenWrite(device))
        return false;
    saveSections();
    return CloseFile();
}

void TFileLoad::saveSections()
{
    if (PortSections)
        for (const TFLSection &port : PortSections())
            if (port.Object != nullptr && port.Set != nullptr)
                SaveSet(*port.Set, *port.Object);

    for (TElementCore *element : ElementList()) {
        // The owner of a sub-element saves what it shows.
        if (element->SubElement)
            continue;
        // The element is left out of the file, but the save goes on and its result does not
        // change.
        if (element->FileSet == nullptr) {
            if (ShowMessage)
                ShowMessage(NoFileSetMessage);
            else
                qWarning("%s", NoFileSetMessage);
            continue;
        }
        SaveSet(*element->FileSet, *element);
    }
}

bool TFileLoad::LoadProject()
{
    // Runs before the open, so the panel is hidden even when the load then fails.
    if (HidePropertyPanel)
        HidePropertyPanel();
    if (!OpenRead(QString::fromStdString(ProjectFileName)))
        return false;
    loadSections();
    return CloseFile();
}

bool TFileLoad::LoadProject(QIODevice &device)
{
    if (HidePropertyPanel)
        HidePropertyPanel();
    if (!OpenRead(device))
        return false;
    loadSections();
    return CloseFile();
}

void TFileLoad::loadSections()
{
    std::string line;
    while (ReadLine(line)) {
        // Entry lines outside a known section never begin with Q and fall through here.
        if (!opensSection(line))
            continue;
        // LoadSet consumes the entry lines and pushes the next tag line back, so the loop meets
        // that line on its next turn.
        if (TFLSet *set = sets_.FindForLine(line))
            LoadSet(*set);
    }
}

void TFileLoad::SaveSet(const TFLSet &set, TFLObject &object)
{
    WriteLine(set.Tag());
    for (const auto &entry : set.Entries()) {
        if (!entry->Active)
            continue;
        const std::optional<std::string> value = entry->ValueToText(object);
        // Without a value the key is not written either, and loading leaves the setting as the
        // factory made it.
        if (!value)
            continue;
        WriteLine(entry->Key() + ' ' + *value);
    }
}

TFLObject *TFileLoad::LoadSet(const TFLSet &set)
{
    // Without a factory the lines are still consumed up to the next tag, which keeps the reader in
    // step.
    TFLObject *object = set.Factory ? set.Factory() : nullptr;
    std::string line;
    while (ReadLine(line)) {
        if (line.empty())
            continue;
        if (opensSection(line)) {
            PushBackLine(line);
            break;
        }
        if (object == nullptr)
            continue;
        // For "position x=10 y=20" the key is "position". Without a blank, find gives npos and the
        // whole line is the key. The entry receives the full line because it strips the key
        // itself.
        const std::string_view key = std::string_view(line).substr(0, line.find(' '));
        if (TFLEintrag *entry = set.FindEntry(key))
            entry->TextToValue(line, *object);
    }
    return object;
}

// --- the open file ---

bool TFileLoad::OpenRead(const QString &path)
{
    // A save still open is committed here, even if the new file then fails to open.
    CloseFile();
    auto file = std::make_unique<QFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly))
        return false;
    ownedFile_ = std::move(file);
    return OpenRead(*ownedFile_);
}

bool TFileLoad::OpenRead(QIODevice &device)
{
    // The path overload passes the file it has just stored; closing that one would destroy the
    // device about to be used.
    if (&device != ownedFile_.get())
        CloseFile();
    if (!device.isOpen() || !device.isReadable())
        return false;
    device_ = &device;
    writing_ = false;
    writeFailed_ = false;
    atStart_ = true;
    pushedBack_.reset();
    return true;
}

bool TFileLoad::OpenWrite(const QString &path)
{
    CloseFile();
    // Written next to the project file and renamed over it by CloseFile, so that a save that
    // fails half-way leaves the previous file as it was.
    auto file = std::make_unique<QSaveFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::WriteOnly))
        return false;
    ownedFile_ = std::move(file);
    return OpenWrite(*ownedFile_);
}

bool TFileLoad::OpenWrite(QIODevice &device)
{
    if (&device != ownedFile_.get())
        CloseFile();
    if (!device.isOpen() || !device.isWritable())
        return false;
    device_ = &device;
    writing_ = true;
    writeFailed_ = false;
    pushedBack_.reset();
    return true;
}

bool TFileLoad::CloseFile()
{
    bool ok = !(writing_ && writeFailed_);
    // A device supplied by the caller is neither flushed nor closed here; for it only failures
    // seen by WriteLine count.
    if (ownedFile_) {
        if (auto *save = dynamic_cast<QSaveFile *>(ownedFile_.get())) {
            // A short write (a full disk) only shows when the buffer is flushed; commit alone
            // would put the truncated file in place of the old one.
            ok = ok && save->flush();
            if (ok)
                ok = save->commit();
            else
                save->cancelWriting();
        } else {
            ownedFile_->close();
        }
        ownedFile_.reset();
    }
    device_ = nullptr;
    writing_ = false;
    writeFailed_ = false;
    pushedBack_.reset();
    return ok;
}

void TFileLoad::WriteLine(std::string_view text)
{
    // After one failed write the remaining lines are dropped, and the flag stays set until
    // CloseFile reports it.
    if (device_ == nullptr || !writing_ || writeFailed_)
        return;
    std::string line(trimTrailingControls(text));
    line += "\r\n";
    const qint64 size = static_cast<qint64>(line.size());
    if (device_->write(line.data(), size) != size)
        writeFailed_ = true;
}

void TFileLoad::PushBackLine(std::string_view line)
{
    // There is one slot, so a second push before a read replaces the first.
    pushedBack_ = std::string(line);
}

bool TFileLoad::ReadLine(std::string &line)
{
    if (pushedBack_) {
        line = std::move(*pushedBack_);
        pushedBack_.reset();
        return true;
    }
    if (device_ == nullptr || writing_)
        return false;
    bool tooLong = false;
    do {
        if (!readDeviceLine(line, tooLong))
            return false;
    } while (tooLong);
    // A byte-order mark that an editor put in front is not part of the first line.
    if (atStart_ && line.starts_with(Utf8Bom))
        line.erase(0, Utf8Bom.size());
    atStart_ = false;
    return true;
}

bool TFileLoad::readDeviceLine(std::string &line, bool &tooLong)
{
    line.clear();
    tooLong = false;
    bool gotAny = false;
    char buffer[4096];
    for (;;) {
        // readLine stores at most 4095 bytes plus a terminating zero, so a line of 10000 bytes
        // arrives as 4095, 4095 and 1810. Only a piece ending in LF completes it.
        const qint64 n = device_->readLine(buffer, sizeof buffer);
        if (n <= 0)
            break;
        gotAny = true;
        const bool lineEnd = buffer[n - 1] == '\n';
        // The rest of an overlong line is read but not kept, so the next call starts at a fresh
        // line.
        if (!tooLong) {
            line.append(buffer, static_cast<std::size_t>(n));
            // The line end itself (at most CR LF) does not count against the cap.
            if (line.size() > MaxLineBytes + 2) {
                tooLong = true;
                line.clear();
            }
        }
        if (lineEnd)
            break;
    }
    // An empty line still counts as read because its LF arrived, and so does a last line without a
    // line end.
    if (!gotAny)
        return false;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Catches what the allowance of two let through: 65537 characters plus LF make 65538 bytes,
    // which pass above but exceed the cap once the LF is gone.
    if (line.size() > MaxLineBytes) {
        tooLong = true;
        line.clear();
    }
    return true;
}

std::string ExtractFolder(std::string_view name)
{
    const std::size_t separator = name.find_last_of("/\\");
    if (separator == std::string_view::npos)
        return {};
    // The search starts after the separator, so dots in folder names do not count: "/a.b/plant"
    // gives an empty result, "/a.b/plant.x" gives "/a.b/".
    const std::size_t dot = name.find('.', separator + 1);
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return {};
    return std::string(name.substr(0, separator + 1));
}
