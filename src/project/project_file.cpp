/*
 * Turns the program's objects into tagged text sections and back. Saving opens a device, takes
 * pairs of object and definition from the wired callbacks and the instrument list, writes a tag
 * line and key lines for them, and commits on closing. Loading picks a definition by tag, lets its
 * factory create the object and hands the following lines to the matching entries. Both directions
 * share one device, one pushed-back line and one failure record, so opening first ends whatever
 * was open before.
 */
#include "project/project_file.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QtGlobal>

#include <cerrno>

#include "core/conversions.h"
#include "core/instrument_core.h"

namespace {

// The bytes are compared as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be
// negative, count as below 33, and a closing "ß" would be cut off.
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

// A capital Q alone marks the start of a section, so an entry key must not begin with one; it
// would end its own section on loading.
bool opensSection(std::string_view line)
{
    return !line.empty() && line.front() == 'Q';
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The system's error number of a failed write, taken right after the call. Qt reports a full
// disk as a resource error even where the number got lost on the way.
int writeErrorNumber(int taken, const QIODevice &device)
{
    if (taken != 0)
        return taken;
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    return file != nullptr && file->error() == QFileDevice::ResourceError ? ENOSPC : 0;
}

} // namespace

// --- SectionDefinition ---

SectionDefinition::SectionDefinition(std::string_view tag, Factory factory)
    : m_factory(std::move(factory))
{
    setTag(tag);
}

void SectionDefinition::setTag(std::string_view tag)
{
    m_tag = cutUtf8(tag, MaxTagLength);
}

SectionEntry &SectionDefinition::add(std::unique_ptr<SectionEntry> entry)
{
    // Entries live on the heap, so the returned reference stays valid when later additions make
    // the vector grow.
    m_entries.push_back(std::move(entry));
    return *m_entries.back();
}

// Keys must be unique within a set, as the search stops at the first match.
SectionEntry *SectionDefinition::findEntry(std::string_view key) const
{
    for (const auto &entry : m_entries)
        if (entry->key() == key)
            return entry.get();
    return nullptr;
}

void SectionDefinition::valueCopy(SectionObject &target, SectionObject &source) const
{
    for (const auto &entry : m_entries)
        entry->valueCopy(target, source);
}

// --- SectionRegistry ---

SectionDefinition &SectionRegistry::createSet(std::string_view tag,
                                              SectionDefinition::Factory factory)
{
    m_sets.push_back(std::make_unique<SectionDefinition>(tag, std::move(factory)));
    return *m_sets.back();
}

SectionDefinition *SectionRegistry::findForLine(std::string_view line) const
{
    // With "QXA" created before "QXAB", the line "QXAB" would match "QXA". A tag must therefore
    // not begin with one created earlier.
    for (const auto &set : m_sets)
        if (line.starts_with(trimTrailingBlanks(set->tag())))
            return set.get();
    return nullptr;
}

SectionRegistry &sectionRegistry()
{
    static SectionRegistry list;
    return list;
}

// --- ProjectFile ---

ProjectFile::ProjectFile(SectionRegistry &sets) : m_sets(sets) {}

// A save that closeFile never finished is dropped here, and the project file keeps its previous
// content.
ProjectFile::~ProjectFile()
{
    if (auto *save = dynamic_cast<QSaveFile *>(m_ownedFile.get()))
        save->cancelWriting();
}

ProjectFile &projectFile()
{
    // The initializer calls sectionRegistry(), so the registry is complete first and is destroyed
    // after this object, which holds a reference to it.
    static ProjectFile fileLoad(sectionRegistry());
    return fileLoad;
}

bool ProjectFile::saveProject()
{
    if (m_projectFileName.empty() || !openWrite(QString::fromStdString(m_projectFileName)))
        return false;
    // Write errors are not checked per section; writeLine remembers them and closeFile turns them
    // into the result.
    saveSections();
    return closeFile();
}

bool ProjectFile::saveProject(QIODevice &device)
{
    if (!openWrite(device))
        return false;
    saveSections();
    return closeFile();
}

// The order of these blocks is the order in the file, and so the order in which loading creates
// the objects. Callbacks that are not set are passed over.
void ProjectFile::saveSections()
{
    if (m_projectSections)
        for (const ObjectSection &section : m_projectSections())
            if (section.object != nullptr && section.set != nullptr)
                saveSet(*section.set, *section.object);

    if (m_portSections)
        for (const ObjectSection &port : m_portSections())
            if (port.object != nullptr && port.set != nullptr)
                saveSet(*port.set, *port.object);

    for (InstrumentCore *element : instrumentList()) {
        // The owner of a sub-element saves what it shows.
        if (element->m_subInstrument)
            continue;
        // Without a definition there is no tag to write under. The instrument is reported and left
        // out, and the save goes on.
        if (element->m_fileSet == nullptr) {
            if (m_showMessage)
                m_showMessage(NoFileSetMessage);
            else
                qWarning("%s", NoFileSetMessage);
            continue;
        }
        saveSet(*element->m_fileSet, *element);
    }

    if (m_trailingSections)
        for (const ObjectSection &section : m_trailingSections())
            if (section.object != nullptr && section.set != nullptr)
                saveSet(*section.set, *section.object);
    if (m_optionSections)
        for (const ObjectSection &options : m_optionSections())
            if (options.object != nullptr && options.set != nullptr)
                saveSet(*options.set, *options.object);
}

bool ProjectFile::loadProject()
{
    if (m_hidePropertyPanel)
        m_hidePropertyPanel();
    // An empty name needs no check here: openRead refuses it and records ENOENT.
    if (!openRead(QString::fromStdString(m_projectFileName)))
        return false;
    loadSections();
    return closeFile();
}

bool ProjectFile::loadProject(QIODevice &device)
{
    if (m_hidePropertyPanel)
        m_hidePropertyPanel();
    if (!openRead(device))
        return false;
    loadSections();
    return closeFile();
}

// Calls no factory, so looking into a file creates no objects. The verdict can still improve: a
// first line "hello" makes it NotAProject, a later known tag makes it Project.
ProjectFile::Content ProjectFile::inspectFile(const QString &path)
{
    if (!openRead(path))
        return Content::Unreadable;
    Content content = Content::Empty;
    // readLine hides overlong lines and only counts them, so the count must start at zero for the
    // test after the loop.
    m_longLinesSkipped = 0;
    std::string line;
    while (readLine(line)) {
        if (opensSection(line) && m_sets.findForLine(line) != nullptr) {
            content = Content::Project;
            break;
        }
        if (!isBlank(line))
            content = Content::NotAProject;
    }
    // A line too long to keep (a binary without line ends) is not blank either.
    if (content == Content::Empty && m_longLinesSkipped > 0)
        content = Content::NotAProject;
    closeFile();
    return content;
}

// Keeps the root cause: once a step is noted, later failures are ignored until the next open
// clears the record.
void ProjectFile::noteFailure(FileFailure::Step step, int errorNumber)
{
    if (m_failure.step == FileFailure::Step::None)
        m_failure = {step, errorNumber};
}

void ProjectFile::loadSections()
{
    std::string line;
    while (readLine(line)) {
        // Entry lines outside a known section never begin with Q and fall through here.
        if (!opensSection(line))
            continue;
        // loadSet pushes the next section's tag line back, so the loop meets it again as an
        // ordinary line. After an unknown tag nothing is loaded, and its entry lines are skipped
        // one by one.
        if (SectionDefinition *set = m_sets.findForLine(line))
            loadSet(*set);
        // The position already lies behind the pushed-back tag line, which has been read from the
        // device.
        if (m_loadProgress)
            m_loadProgress(m_device->pos(), m_device->size());
    }
}

void ProjectFile::saveSet(const SectionDefinition &set, SectionObject &object)
{
    writeLine(set.tag());
    // Inactive entries and those without a value leave no line, so on loading the object keeps
    // what its factory gave it.
    for (const auto &entry : set.entries()) {
        if (!entry->m_active)
            continue;
        const std::optional<std::string> value = entry->valueToText(object);
        if (!value)
            continue;
        // The key "message" with the value text "Pumpe" becomes the line "message Pumpe".
        writeLine(entry->key() + ' ' + *value);
    }
}

SectionObject *ProjectFile::loadSet(const SectionDefinition &set)
{
    // Even with a null object the section is read to its end, so that its lines are consumed and
    // the next tag is found.
    SectionObject *object = set.m_factory ? set.m_factory() : nullptr;
    std::string line;
    while (readLine(line)) {
        if (line.empty())
            continue;
        if (opensSection(line)) {
            pushBackLine(line);
            break;
        }
        if (object == nullptr)
            continue;
        // Without a blank, find returns npos and the whole line is the key. This occurs for an
        // empty value text, because writeLine trims the blank after the key.
        const std::string_view key = std::string_view(line).substr(0, line.find(' '));
        // Unknown keys are ignored. The entry receives the whole line, key included.
        if (SectionEntry *entry = set.findEntry(key))
            entry->textToValue(line, *object);
    }
    return object;
}

// --- the open file ---

bool ProjectFile::openRead(const QString &path)
{
    // Closing comes before the failure record is cleared, since closing an unfinished save can
    // itself note a failure that does not belong to the new file.
    closeFile();
    m_failure = {};
    if (path.isEmpty()) {
        noteFailure(FileFailure::Step::Open, ENOENT);
        return false;
    }
    auto file = std::make_unique<QFile>(path);
    // A failure inside Qt may leave errno untouched; a stale number from an earlier call would
    // then give a wrong reason.
    errno = 0;
    if (!file->open(QIODevice::ReadOnly)) {
        // Qt refuses a folder itself, without an error number.
        noteFailure(FileFailure::Step::Open, QFileInfo(path).isDir() ? EISDIR : errno);
        return false;
    }
    m_ownedFile = std::move(file);
    return openRead(*m_ownedFile);
}

bool ProjectFile::openRead(QIODevice &device)
{
    // Coming from the path overload, the device is m_ownedFile itself, and closing it here would
    // destroy the object about to be read.
    if (&device != m_ownedFile.get()) {
        closeFile();
        m_failure = {};
    }
    if (!device.isOpen() || !device.isReadable()) {
        noteFailure(FileFailure::Step::Open, 0);
        return false;
    }
    m_device = &device;
    m_writing = false;
    m_writeFailed = false;
    m_atStart = true;
    m_pushedBack.reset();
    return true;
}

bool ProjectFile::openWrite(const QString &path)
{
    closeFile();
    // Written next to the project file and renamed over it by closeFile, so that a save that
    // fails half-way leaves the previous file as it was.
    m_failure = {};
    if (path.isEmpty()) {
        noteFailure(FileFailure::Step::Open, ENOENT);
        return false;
    }
    auto file = std::make_unique<QSaveFile>(path);
    errno = 0;
    if (!file->open(QIODevice::WriteOnly)) {
        noteFailure(FileFailure::Step::Open, QFileInfo(path).isDir() ? EISDIR : errno);
        return false;
    }
    m_ownedFile = std::move(file);
    return openWrite(*m_ownedFile);
}

bool ProjectFile::openWrite(QIODevice &device)
{
    // As in openRead, a file just opened by path must not be closed again here.
    if (&device != m_ownedFile.get()) {
        closeFile();
        m_failure = {};
    }
    if (!device.isOpen() || !device.isWritable()) {
        noteFailure(FileFailure::Step::Open, 0);
        return false;
    }
    m_device = &device;
    m_writing = true;
    m_writeFailed = false;
    m_pushedBack.reset();
    return true;
}

// May be called with nothing open and then returns true. A device supplied by the caller is
// neither flushed nor closed, only let go; the result then reflects just the writes that writeLine
// saw fail.
bool ProjectFile::closeFile()
{
    bool ok = !(m_writing && m_writeFailed);
    if (m_ownedFile) {
        if (auto *save = dynamic_cast<QSaveFile *>(m_ownedFile.get())) {
            // A short write (a full disk) only shows when the buffer is flushed; commit alone
            // would put the truncated file in place of the old one.
            errno = 0;
            if (ok && !save->flush()) {
                noteFailure(FileFailure::Step::Write, writeErrorNumber(errno, *save));
                ok = false;
            }
            errno = 0;
            if (ok && !save->commit()) {
                noteFailure(FileFailure::Step::Write, writeErrorNumber(errno, *save));
                ok = false;
            }
            // After cancelling, destroying the QSaveFile discards the temporary file and leaves
            // the target untouched.
            if (!ok)
                save->cancelWriting();
        } else {
            m_ownedFile->close();
        }
        m_ownedFile.reset();
    }
    // For an owned file this pointer would otherwise refer to the object just destroyed.
    m_device = nullptr;
    m_writing = false;
    m_writeFailed = false;
    m_pushedBack.reset();
    return ok;
}

void ProjectFile::writeLine(std::string_view text)
{
    // After the first failed write the remaining lines are dropped, so nothing is appended behind
    // a gap.
    if (m_device == nullptr || !m_writing || m_writeFailed)
        return;
    std::string line(trimTrailingControls(text));
    line += "\r\n";
    const qint64 size = static_cast<qint64>(line.size());
    errno = 0;
    if (m_device->write(line.data(), size) != size) {
        m_writeFailed = true;
        noteFailure(FileFailure::Step::Write, writeErrorNumber(errno, *m_device));
    }
}

// There is room for one line only; a second call without a readLine in between replaces the first.
void ProjectFile::pushBackLine(std::string_view line)
{
    m_pushedBack = std::string(line);
}

bool ProjectFile::readLine(std::string &line)
{
    if (m_pushedBack) {
        line = std::move(*m_pushedBack);
        m_pushedBack.reset();
        return true;
    }
    if (m_device == nullptr || m_writing)
        return false;
    bool tooLong = false;
    // Overlong lines are counted and passed over, so the caller gets the next line that fits.
    do {
        if (!readDeviceLine(line, tooLong))
            return false;
        if (tooLong)
            ++m_longLinesSkipped;
    } while (tooLong);
    // A byte-order mark that an editor put in front is not part of the first line.
    if (m_atStart && line.starts_with(Utf8Bom))
        line.erase(0, Utf8Bom.size());
    // Cleared after the first line returned, so the same three bytes at the start of a later line
    // are kept as text.
    m_atStart = false;
    return true;
}

bool ProjectFile::readDeviceLine(std::string &line, bool &tooLong)
{
    line.clear();
    tooLong = false;
    bool gotAny = false;
    char buffer[4096];
    for (;;) {
        // One call delivers at most 4095 bytes, as the last place is for the terminating null. A
        // line of 10000 bytes with its end arrives as 4095, 4095 and 1810.
        const qint64 n = m_device->readLine(buffer, sizeof buffer);
        if (n <= 0)
            break;
        gotAny = true;
        const bool lineEnd = buffer[n - 1] == '\n';
        // The rest of an overlong line is still read but thrown away: memory stays bounded, and
        // the next call begins at a true line start.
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
    // Only a read that brought nothing is the end. An empty line still delivers its line feed, and
    // a last line without one is returned too.
    if (!gotAny)
        return false;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Catches what the allowance of 2 lets through: 65537 characters of one byte plus a lone LF
    // make 65538, which passes above but exceeds the cap of 65536 once the LF is gone.
    if (line.size() > MaxLineBytes) {
        tooLong = true;
        line.clear();
    }
    return true;
}

std::string extractFolder(std::string_view name)
{
    const std::size_t separator = name.find_last_of("/\\");
    if (separator == std::string_view::npos)
        return {};
    // The search starts behind the separator, so dots in folder names do not count:
    // "/home/a.b/plan.pulx" gives "/home/a.b/", while "/home/a.b/plan" gives an empty text.
    const std::size_t dot = name.find('.', separator + 1);
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return {};
    return std::string(name.substr(0, separator + 1));
}
