#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uFLObject.h"
#include "project/uFileLoaderEntries.h"

class QIODevice;

// The section definition of one object kind: its tag, the factory that creates a new object of
// the kind, and the entries bound to the kind's accessors, in the order in which they are
// written. Built once at start-up and kept for the program's life; the set owns its entries.
//
//   TFLSet &set = FLSetList().CreateSet("QXNUMERICDISP", [] { return new TQXNumericDisp(...); });
//   set.AddString<TQXNumericDisp>("denom", &TQXNumericDisp::GetDenom, &TQXNumericDisp::SetDenom);
//   set.AddIntXY<TQXNumericDisp>("position", &TQXElement::GetLeft, &TQXElement::SetLeft,
//                                &TQXElement::GetTop, &TQXElement::SetTop);
//
// Getters are called with the object, setters with the object and the value; member function
// pointers and lambdas both serve. Calling an entry with an object of another kind asserts.
class TFLSet
{
public:
    static constexpr std::size_t MaxTagLength = 16;
    // Creates a new object of the kind (with its constructor defaults, already placed in its
    // list) and returns it; the caller does not own it.
    using TFactory = std::function<TFLObject *()>;

    explicit TFLSet(std::string_view tag, TFactory factory = {});
    TFLSet(const TFLSet &) = delete;
    TFLSet &operator=(const TFLSet &) = delete;

    const std::string &Tag() const { return tag_; }
    void SetTag(std::string_view tag);
    TFactory Factory;
    const std::vector<std::unique_ptr<TFLEintrag>> &Entries() const { return entries_; }

    template <class T, class Get, class Set>
    TFLEInteger &AddInteger(std::string_view key, Get get, Set set)
    {
        return addValue<TFLEInteger, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    TFLEReal &AddReal(std::string_view key, Get get, Set set)
    {
        return addValue<TFLEReal, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    TFLEBool &AddBool(std::string_view key, Get get, Set set)
    {
        return addValue<TFLEBool, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    TFLEString &AddString(std::string_view key, Get get, Set set)
    {
        return addValue<TFLEString, T>(key, std::move(get), std::move(set));
    }
    template <class T, class Get, class Set>
    TFLEFont &AddFont(std::string_view key, Get get, Set set)
    {
        return addValue<TFLEFont, T>(key, std::move(get), std::move(set));
    }
    // The accessors either read the shared colour index or take the index as their last
    // argument: get(T&, int32_t index), set(T&, int32_t index, TColor).
    template <class T, class Get, class Set>
    TFLEColor &AddColor(std::string_view key, Get get, Set set, int32_t colorIndex = 0)
    {
        TFLEColor *entry = nullptr;
        if constexpr (std::is_invocable_v<Get &, T &, int32_t>) {
            auto g = [get = std::move(get)](T &o) {
                return std::invoke(get, o, SharedColorIndex());
            };
            auto s = [set = std::move(set)](T &o, TColor c) {
                std::invoke(set, o, SharedColorIndex(), c);
            };
            entry = &addValue<TFLEColor, T>(key, std::move(g), std::move(s));
        } else {
            entry = &addValue<TFLEColor, T>(key, std::move(get), std::move(set));
        }
        entry->ColorIndex = colorIndex;
        return *entry;
    }
    template <class T, class GetX, class SetX, class GetY, class SetY>
    TFLEIntXY &AddIntXY(std::string_view key, GetX getX, SetX setX, GetY getY, SetY setY)
    {
        auto entry =
            std::make_unique<TFLEIntXY>(key, fl_detail::MakeGetter<int32_t, T>(std::move(getX)),
                                        fl_detail::MakeSetter<int32_t, T>(std::move(setX)),
                                        fl_detail::MakeGetter<int32_t, T>(std::move(getY)),
                                        fl_detail::MakeSetter<int32_t, T>(std::move(setY)));
        return static_cast<TFLEIntXY &>(Add(std::move(entry)));
    }
    // Appends an entry built elsewhere.
    TFLEintrag &Add(std::unique_ptr<TFLEintrag> entry);

    // The entry whose key equals the key exactly; none for an unknown key.
    TFLEintrag *FindEntry(std::string_view key) const;

    // Copies every entry's value, active or not, from source to target in entry order. This is
    // how an instrument is duplicated: Factory(), then ValueCopy(*copy, *original).
    void ValueCopy(TFLObject &target, TFLObject &source) const;

private:
    template <class E, class T, class Get, class Set>
    E &addValue(std::string_view key, Get get, Set set)
    {
        using V = typename E::TValue;
        auto entry = std::make_unique<E>(key, fl_detail::MakeGetter<V, T>(std::move(get)),
                                         fl_detail::MakeSetter<V, T>(std::move(set)));
        return static_cast<E &>(Add(std::move(entry)));
    }

    std::string tag_;
    std::vector<std::unique_ptr<TFLEintrag>> entries_;
};

// Every section definition, in creation order, which is also the order in which tags are tried
// when a file is read. GUI thread only.
class TFLSetList
{
public:
    TFLSetList() = default;
    TFLSetList(const TFLSetList &) = delete;
    TFLSetList &operator=(const TFLSetList &) = delete;

    // The new set joins the end of the list; the list owns it and keeps it for its whole life.
    TFLSet &CreateSet(std::string_view tag, TFLSet::TFactory factory = {});
    int Count() const { return static_cast<int>(sets_.size()); }
    TFLSet &operator[](int i) const { return *sets_[static_cast<std::size_t>(i)]; }
    // The first set whose tag, without trailing blanks, the line begins with.
    TFLSet *FindForLine(std::string_view line) const;

private:
    std::vector<std::unique_ptr<TFLSet>> sets_;
};

// The application's set list.
TFLSetList &FLSetList();

// One object to save with its kind's section.
struct TFLSection
{
    TFLObject *Object = nullptr;
    TFLSet *Set = nullptr;
};

// Reads and writes project files: the ports' sections first, then one section per instrument
// of the element list, in list order. Loading creates objects through the sets' factories in
// file order and clears nothing.
//
// Text is UTF-8 without a byte-order mark; lines are written with CR LF and without trailing
// characters below code 33; CR LF and LF are read. A file is written to a temporary file and
// replaces the project file only once it is complete, so a failed save leaves the old file.
//
// GUI thread only; one load, save or copy at a time, never nested.
class TFileLoad
{
public:
    // Longer lines are skipped when reading, so that a file that is not a project cannot
    // exhaust memory.
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    explicit TFileLoad(TFLSetList &sets);
    ~TFileLoad();
    TFileLoad(const TFileLoad &) = delete;
    TFileLoad &operator=(const TFileLoad &) = delete;

    TFLSetList &Sets() const { return sets_; }

    // Full path of the project file (UTF-8), empty for a new project; and its folder with a
    // trailing separator. Set by the project commands.
    std::string ProjectFileName;
    std::string ProjectFolder;

    // Wired at start-up: the ports with their sections, in port-list order; hiding the property
    // panel before a load; showing a message to the user.
    std::function<std::vector<TFLSection>()> PortSections;
    std::function<void()> HidePropertyPanel;
    std::function<void(const std::string &)> ShowMessage;

    // Whole project. False when the file cannot be opened, or for saving also when it could
    // not be written completely; the file on disk is then the one from before.
    bool SaveProject();
    bool SaveProject(QIODevice &device); // device open for writing
    bool LoadProject();
    bool LoadProject(QIODevice &device); // device open for reading

    // One section on the open file: the object's settings under the set's tag, and the reverse,
    // which creates the object through the set's factory (null without one).
    void SaveSet(const TFLSet &set, TFLObject &object);
    TFLObject *LoadSet(const TFLSet &set);

    // The open file. Open* and CloseFile report failure; CloseFile of a file opened by path is
    // what replaces the project file.
    bool OpenRead(const QString &path);
    bool OpenRead(QIODevice &device);
    bool OpenWrite(const QString &path);
    bool OpenWrite(QIODevice &device);
    bool CloseFile();
    void WriteLine(std::string_view text);
    // The pushed-back line if there is one, else the next line of the file; false at the end.
    bool ReadLine(std::string &line);
    void PushBackLine(std::string_view line);

private:
    void saveSections();
    void loadSections();
    // The next line of the device without its line end; tooLong when it exceeded the cap.
    bool readDeviceLine(std::string &line, bool &tooLong);

    TFLSetList &sets_;
    QIODevice *device_ = nullptr;
    std::unique_ptr<QIODevice> ownedFile_;
    bool writing_ = false;
    bool writeFailed_ = false;
    bool atStart_ = false;
    std::optional<std::string> pushedBack_;
};

// The application's file reader and writer, working on FLSetList().
TFileLoad &FileLoad();

// The folder part of a file name including its last "/" or "\"; empty when the name has no
// folder part or its file name part has no extension (a dot that is not the last character).
// This is how the project folder is derived from the project file name.
std::string ExtractFolder(std::string_view name);

// The message shown when an instrument has no section definition.
inline constexpr const char *NoFileSetMessage = "QXFileLoadSet not assigned in Unit uInit!";
