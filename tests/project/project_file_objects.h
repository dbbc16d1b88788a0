#pragma once

// Small kinds for the file format tests: plain SectionObject kinds with getters and setters, and a
// widget-free instrument that joins the element list like a real one.

#include <QBuffer>
#include <QByteArray>
#include <QLocale>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/instrument_core.h"
#include "project/project_file.h"

// One setting of every entry class, with defaults that differ from what the tests write.
class Thing : public SectionObject
{
public:
    int32_t getCount() const { return m_count; }
    void setCount(int32_t v) { m_count = v; }
    double getRatio() const { return m_ratio; }
    void setRatio(double v) { m_ratio = v; }
    bool getFlag() const { return m_flag; }
    void setFlag(bool v) { m_flag = v; }
    BgrColor getColour() const { return m_colour; }
    void setColour(BgrColor c) { m_colour = c; }
    int32_t getLeft() const
    {
        m_log.push_back("getLeft");
        return m_left;
    }
    void setLeft(int32_t v)
    {
        m_log.push_back("setLeft");
        m_left = v;
    }
    int32_t getTop() const
    {
        m_log.push_back("getTop");
        return m_top;
    }
    void setTop(int32_t v)
    {
        m_log.push_back("setTop");
        m_top = v;
    }
    const std::string &getName() const { return m_name; }
    void setName(std::string_view s) { m_name = s; }
    FontDescription fontDescription() const { return m_font; }
    void setFontDescription(const FontDescription &f)
    {
        m_font = f;
        ++m_fontSets;
    }
    // The numbered colours read the shared colour index, as the LED does.
    BgrColor getLed() const { return m_leds[sharedColorIndex()]; }
    void setLed(BgrColor c) { m_leds[sharedColorIndex()] = c; }
    // The same colours with the index as an argument.
    BgrColor getLedAt(int32_t i) const { return m_leds[i]; }
    void setLedAt(int32_t i, BgrColor c) { m_leds[i] = c; }
    int32_t getHidden() const { return m_hidden; }
    void setHidden(int32_t v) { m_hidden = v; }

    int32_t m_count = 5;
    double m_ratio = 1.5;
    bool m_flag = true;
    BgrColor m_colour = 0xC0C0C0;
    int32_t m_left = 10;
    int32_t m_top = 20;
    std::string m_name = "Ding";
    FontDescription m_font = defaultFont();
    int m_fontSets = 0;
    BgrColor m_leds[12] = {};
    int32_t m_hidden = 7;
    mutable std::vector<std::string> m_log;
};

// Another kind, for checks that an entry is bound to its own kind.
class OtherThing : public SectionObject
{
};

// Registers the kind under tag with one entry per class; objects made by the factory go to
// store. The entry "hidden" is inactive; led1, led2 and led10 are numbered colours.
inline SectionDefinition &registerThing(SectionRegistry &list,
                                        std::vector<std::unique_ptr<Thing>> &store,
                                        std::string_view tag = "QXTHING")
{
    SectionDefinition &set = list.createSet(tag, [&store] {
        store.push_back(std::make_unique<Thing>());
        return store.back().get();
    });
    set.addInteger<Thing>("count", &Thing::getCount, &Thing::setCount);
    set.addReal<Thing>("ratio", &Thing::getRatio, &Thing::setRatio);
    set.addBool<Thing>("flag", &Thing::getFlag, &Thing::setFlag);
    set.addColor<Thing>("colour", &Thing::getColour, &Thing::setColour);
    set.addIntXY<Thing>("position", &Thing::getLeft, &Thing::setLeft, &Thing::getTop,
                        &Thing::setTop);
    set.addString<Thing>("name", &Thing::getName, &Thing::setName);
    set.addFont<Thing>("font", &Thing::fontDescription, &Thing::setFontDescription);
    set.addColor<Thing>("led1", &Thing::getLed, &Thing::setLed, 1);
    set.addColor<Thing>("led2", &Thing::getLedAt, &Thing::setLedAt, 2);
    set.addColor<Thing>("led10", &Thing::getLed, &Thing::setLed, 10);
    set.addInteger<Thing>("hidden", &Thing::getHidden, &Thing::setHidden).m_active = false;
    return set;
}

// A widget-free instrument with the settings of a file recorder; it joins the element list.
class TestRecorder : public InstrumentCore
{
public:
    TestRecorder() { m_name = "Rekorder"; }
    int32_t getLeft() const { return m_left; }
    void setLeft(int32_t v) { m_left = v; }
    int32_t getTop() const { return m_top; }
    void setTop(int32_t v) { m_top = v; }
    int32_t getWidth() const { return m_width; }
    void setWidth(int32_t v) { m_width = v; }
    int32_t getHeight() const { return m_height; }
    void setHeight(int32_t v) { m_height = v; }

    bool m_showName = true;
    bool m_showSource = true;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 100;
    int32_t m_height = 40;
    std::string m_file = "record.dat";
    bool m_ordinal = true;
    bool m_timestamp = false;
    bool m_csvfile = false;
};

inline SectionDefinition &registerRecorder(SectionRegistry &list,
                                           std::vector<std::unique_ptr<TestRecorder>> &store)
{
    SectionDefinition &set = list.createSet("QXFILEREC");
    set.m_factory = [&set, &store]() -> SectionObject * {
        store.push_back(std::make_unique<TestRecorder>());
        store.back()->m_fileSet = &set;
        return store.back().get();
    };
    using R = TestRecorder;
    set.addString<R>("denom", &R::getName, &R::setName);
    set.addString<R>("source", &R::getSource, &R::setSource);
    set.addBool<R>("showDenom", &R::m_showName, [](R &r, bool b) { r.m_showName = b; });
    set.addBool<R>("showSource", &R::m_showSource, [](R &r, bool b) { r.m_showSource = b; });
    set.addIntXY<R>("position", &R::getLeft, &R::setLeft, &R::getTop, &R::setTop);
    set.addIntXY<R>("size", &R::getWidth, &R::setWidth, &R::getHeight, &R::setHeight);
    set.addString<R>("file", &R::m_file, [](R &r, const std::string &s) { r.m_file = s; });
    set.addBool<R>("ordinal", &R::m_ordinal, [](R &r, bool b) { r.m_ordinal = b; });
    set.addBool<R>("timestamp", &R::m_timestamp, [](R &r, bool b) { r.m_timestamp = b; });
    set.addBool<R>("csvfile", &R::m_csvfile, [](R &r, bool b) { r.m_csvfile = b; });
    return set;
}

// Sets the default locale for the life of the object.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale m_old;
};

// Loads text through a buffer.
inline bool loadText(ProjectFile &fl, const QByteArray &text)
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return fl.loadProject(buffer);
}

// The bytes of one section written through a buffer.
inline QByteArray saveSetText(ProjectFile &fl, const SectionDefinition &set, SectionObject &object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fl.openWrite(buffer);
    fl.saveSet(set, object);
    fl.closeFile();
    return bytes;
}
