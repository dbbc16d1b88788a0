#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/section_object.h"
#include "project/file_error.h"
#include "project/section_entries.h"

class QIODevice;

// The section definition of one object kind: its tag, the factory that creates a new object of
// the kind, and the entries bound to the kind's accessors, in the order in which they are
// written. Built once at start-up and kept for the program's life; the set owns its entries.
//
//   SectionDefinition &set = sectionRegistry().createSet("QXNUMERICDISP", [] { return new
//   NumericDisplay(...); }); set.addString<NumericDisplay>("denom", &NumericDisplay::getName,
//   &NumericDisplay::setName); set.addIntXY<NumericDisplay>("position", &Instrument::getLeft,
//   &Instrument::setLeft,
//                                &Instrument::getTop, &Instrument::setTop);
//
// Getters are called with the object, setters with the object and the value; member function
// pointers and lambdas both serve. Calling an entry with an object of another kind asserts.
class SectionDefinition
{
public:
    static constexpr std::size_t MaxTagLength = 16;
    // Creates a new object of the kind (with its constructor defaults, already placed in its
    // list) and returns it; the caller does not own it.
    using Factory = std::function<SectionObject *()>;

    explicit SectionDefinition(std::string_view tag, Factory factory = {});
    SectionDefinition(const SectionDefinition &) = delete;
    SectionDefinition &operator=(const SectionDefinition &) = delete;

    const std::string &tag() const { return m_tag; }
    void setTag(std::string_view tag);
    Factory m_factory;
    const std::vector<std::unique_ptr<SectionEntry>> &entries() const { return m_entries; }

    template <class T, class Get, class Set>
    IntegerEntry &addInteger(std::string_view key, Get get, Set set)
    {
        return addValue<IntegerEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    RealEntry &addReal(std::string_view key, Get get, Set set)
    {
        return addValue<RealEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    OptionalRealEntry &addOptionalReal(std::string_view key, Get get, Set set)
    {
        return addValue<OptionalRealEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    BoolEntry &addBool(std::string_view key, Get get, Set set)
    {
        return addValue<BoolEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    SwitchEntry &addSwitch(std::string_view key, Get get, Set set)
    {
        return addValue<SwitchEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    StringEntry &addString(std::string_view key, Get get, Set set)
    {
        return addValue<StringEntry, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    FontEntry &addFont(std::string_view key, Get get, Set set)
    {
        return addValue<FontEntry, T>(key, std::move(get), std::move(set));
    }
    // The accessors either read the shared colour index or take the index as their last
    // argument: get(T&, int32_t index), set(T&, int32_t index, BgrColor).
    template <class T, class Get, class Set>
    ColorEntry &addColor(std::string_view key, Get get, Set set, int32_t colorIndex = 0)
    {
        ColorEntry *entry = nullptr;
        if constexpr (std::is_invocable_v<Get &, T &, int32_t>) {
            auto g = [get = std::move(get)](T &o) {
                return std::invoke(get, o, sharedColorIndex());
            };
            auto s = [set = std::move(set)](T &o, BgrColor c) {
                std::invoke(set, o, sharedColorIndex(), c);
            };
            entry = &addValue<ColorEntry, T>(key, std::move(g), std::move(s));
        } else {
            entry = &addValue<ColorEntry, T>(key, std::move(get), std::move(set));
        }
        entry->m_colorIndex = colorIndex;
        return *entry;
    }
    template <class T, class GetX, class SetX, class GetY, class SetY>
    IntPairEntry &addIntXY(std::string_view key, GetX getX, SetX setX, GetY getY, SetY setY)
    {
        auto entry =
            std::make_unique<IntPairEntry>(key, fl_detail::makeGetter<int32_t, T>(std::move(getX)),
                                           fl_detail::makeSetter<int32_t, T>(std::move(setX)),
                                           fl_detail::makeGetter<int32_t, T>(std::move(getY)),
                                           fl_detail::makeSetter<int32_t, T>(std::move(setY)));
        return static_cast<IntPairEntry &>(add(std::move(entry)));
    }
    // Appends an entry built elsewhere.
    SectionEntry &add(std::unique_ptr<SectionEntry> entry);

    // The entry whose key equals the key exactly; none for an unknown key.
    SectionEntry *findEntry(std::string_view key) const;

    // Copies every entry's value, active or not, from source to target in entry order. This is
    // how an instrument is duplicated: Factory(), then valueCopy(*copy, *original).
    void valueCopy(SectionObject &target, SectionObject &source) const;

private:
    template <class E, class T, class Get, class Set>
    E &addValue(std::string_view key, Get get, Set set)
    {
        using V = typename E::Value;
        auto entry = std::make_unique<E>(key, fl_detail::makeGetter<V, T>(std::move(get)),
                                         fl_detail::makeSetter<V, T>(std::move(set)));
        return static_cast<E &>(add(std::move(entry)));
    }

    std::string m_tag;
    std::vector<std::unique_ptr<SectionEntry>> m_entries;
};

// Every section definition, in creation order, which is also the order in which tags are tried
// when a file is read. GUI thread only.
class SectionRegistry
{
public:
    SectionRegistry() = default;
    SectionRegistry(const SectionRegistry &) = delete;
    SectionRegistry &operator=(const SectionRegistry &) = delete;

    // The new set joins the end of the list; the list owns it and keeps it for its whole life.
    SectionDefinition &createSet(std::string_view tag, SectionDefinition::Factory factory = {});
    int count() const { return static_cast<int>(m_sets.size()); }
    SectionDefinition &operator[](int i) const { return *m_sets[static_cast<std::size_t>(i)]; }
    // The first set whose tag, without trailing blanks, the line begins with.
    SectionDefinition *findForLine(std::string_view line) const;

private:
    std::vector<std::unique_ptr<SectionDefinition>> m_sets;
};

// The application's set list.
SectionRegistry &sectionRegistry();

// One object to save with its kind's section.
struct ObjectSection
{
    SectionObject *object = nullptr;
    SectionDefinition *set = nullptr;
};

// Reads and writes project files: the project's own settings where it has any, the ports'
// sections, then one section per instrument of the element list, in list order, then the alarms
// and the views' options. Loading creates objects through the sets' factories in file order and
// clears nothing.
//
// Text is UTF-8 without a byte-order mark; lines are written with CR LF and without trailing
// characters below code 33; CR LF and LF are read. A file is written to a temporary file and
// replaces the project file only once it is complete, so a failed save leaves the old file.
//
// GUI thread only; one load, save or copy at a time, never nested.
class ProjectFile
{
public:
    // Longer lines are skipped when reading, so that a file that is not a project cannot
    // exhaust memory.
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    explicit ProjectFile(SectionRegistry &sets);
    ~ProjectFile();
    ProjectFile(const ProjectFile &) = delete;
    ProjectFile &operator=(const ProjectFile &) = delete;

    SectionRegistry &sets() const { return m_sets; }

    // Full path of the project file (UTF-8), empty for a new project; and its folder with a
    // trailing separator. Set by the project commands.
    std::string m_projectFileName;
    std::string m_projectFolder;

    // Wired at start-up: the ports with their sections, in port-list order; hiding the property
    // panel before a load; showing a message to the user.
    std::function<std::vector<ObjectSection>()> m_portSections;
    // Sections saved after the instruments (the alarms); wired at start-up.
    std::function<std::vector<ObjectSection>()> m_trailingSections;
    // Wired at start-up: the sections of the project as a whole, written before the ports; an
    // object left out is not written.
    std::function<std::vector<ObjectSection>()> m_projectSections;
    // Sections of the project's own options, written after the instruments.
    std::function<std::vector<ObjectSection>()> m_optionSections;
    std::function<void()> m_hidePropertyPanel;
    std::function<void(const std::string &)> m_showMessage;
    // Called during a load after each section read, with the bytes read so far and the file's
    // size; set by whoever shows the progress of a long load.
    std::function<void(qint64 position, qint64 size)> m_loadProgress;

    // Whole project. False when the file cannot be opened, or for saving also when it could
    // not be written completely; the file on disk is then the one from before. lastFailure
    // says which step failed and why.
    bool saveProject();
    bool saveProject(QIODevice &device); // device open for writing
    bool loadProject();
    bool loadProject(QIODevice &device); // device open for reading
    const FileFailure &lastFailure() const { return m_failure; }

    // What a file holds, judged before a project is replaced by it: a section that a set knows
    // makes it a project, wherever it stands; a file of nothing but blanks and line ends is
    // empty; anything else is not a project. Reads until the first known section at most.
    enum class Content { Project, Empty, NotAProject, Unreadable };
    Content inspectFile(const QString &path);

    // One section on the open file: the object's settings under the set's tag, and the reverse,
    // which creates the object through the set's factory (null without one).
    void saveSet(const SectionDefinition &set, SectionObject &object);
    SectionObject *loadSet(const SectionDefinition &set);

    // The open file. Open* and closeFile report failure; closeFile of a file opened by path is
    // what replaces the project file.
    bool openRead(const QString &path);
    bool openRead(QIODevice &device);
    bool openWrite(const QString &path);
    bool openWrite(QIODevice &device);
    bool closeFile();
    void writeLine(std::string_view text);
    // The pushed-back line if there is one, else the next line of the file; false at the end.
    bool readLine(std::string &line);
    void pushBackLine(std::string_view line);

private:
    void saveSections();
    void loadSections();
    // Notes the first failure of the current load or save, with the system's error number.
    void noteFailure(FileFailure::Step step, int errorNumber);
    // The next line of the device without its line end; tooLong when it exceeded the cap.
    bool readDeviceLine(std::string &line, bool &tooLong);

    SectionRegistry &m_sets;
    QIODevice *m_device = nullptr;
    std::unique_ptr<QIODevice> m_ownedFile;
    bool m_writing = false;
    bool m_writeFailed = false;
    bool m_atStart = false;
    std::optional<std::string> m_pushedBack;
    FileFailure m_failure;
    int m_longLinesSkipped = 0;
};

// The application's file reader and writer, working on sectionRegistry().
ProjectFile &projectFile();

// The folder part of a file name including its last "/" or "\"; empty when the name has no
// folder part or its file name part has no extension (a dot that is not the last character).
// This is how the project folder is derived from the project file name.
std::string extractFolder(std::string_view name);

// The message shown when an instrument has no section definition.
inline constexpr const char *NoFileSetMessage = "QXFileLoadSet not assigned in Unit uInit!";
