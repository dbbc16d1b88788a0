#pragma once

// Small kinds for the file format tests: plain TFLObject kinds with getters and setters, and a
// widget-free instrument that joins the element list like a real one.

#include <QBuffer>
#include <QByteArray>
#include <QLocale>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uElementCore.h"
#include "project/uFileLoader.h"

// One setting of every entry class, with defaults that differ from what the tests write.
class TThing : public TFLObject
{
public:
    int32_t GetCount() const { return count; }
    void SetCount(int32_t v) { count = v; }
    double GetRatio() const { return ratio; }
    void SetRatio(double v) { ratio = v; }
    bool GetFlag() const { return flag; }
    void SetFlag(bool v) { flag = v; }
    TColor GetColour() const { return colour; }
    void SetColour(TColor c) { colour = c; }
    int32_t GetLeft() const
    {
        log.push_back("getLeft");
        return left;
    }
    void SetLeft(int32_t v)
    {
        log.push_back("setLeft");
        left = v;
    }
    int32_t GetTop() const
    {
        log.push_back("getTop");
        return top;
    }
    void SetTop(int32_t v)
    {
        log.push_back("setTop");
        top = v;
    }
    const std::string &GetName() const { return name; }
    void SetName(std::string_view s) { name = s; }
    TFontDesc GetFont() const { return font; }
    void SetFont(const TFontDesc &f)
    {
        font = f;
        ++fontSets;
    }
    // The numbered colours read the shared colour index, as the LED does.
    TColor GetLed() const { return leds[SharedColorIndex()]; }
    void SetLed(TColor c) { leds[SharedColorIndex()] = c; }
    // The same colours with the index as an argument.
    TColor GetLedAt(int32_t i) const { return leds[i]; }
    void SetLedAt(int32_t i, TColor c) { leds[i] = c; }
    int32_t GetHidden() const { return hidden; }
    void SetHidden(int32_t v) { hidden = v; }

    int32_t count = 5;
    double ratio = 1.5;
    bool flag = true;
    TColor colour = 0xC0C0C0;
    int32_t left = 10;
    int32_t top = 20;
    std::string name = "Ding";
    TFontDesc font = DefaultFont();
    int fontSets = 0;
    TColor leds[12] = {};
    int32_t hidden = 7;
    mutable std::vector<std::string> log;
};

// Another kind, for checks that an entry is bound to its own kind.
class TOtherThing : public TFLObject
{
};

// Registers the kind under tag with one entry per class; objects made by the factory go to
// store. The entry "hidden" is inactive; led1, led2 and led10 are numbered colours.
inline TFLSet &RegisterThing(TFLSetList &list, std::vector<std::unique_ptr<TThing>> &store,
                             std::string_view tag = "QXTHING")
{
    TFLSet &set = list.CreateSet(tag, [&store] {
        store.push_back(std::make_unique<TThing>());
        return store.back().get();
    });
    set.AddInteger<TThing>("count", &TThing::GetCount, &TThing::SetCount);
    set.AddReal<TThing>("ratio", &TThing::GetRatio, &TThing::SetRatio);
    set.AddBool<TThing>("flag", &TThing::GetFlag, &TThing::SetFlag);
    set.AddColor<TThing>("colour", &TThing::GetColour, &TThing::SetColour);
    set.AddIntXY<TThing>("position", &TThing::GetLeft, &TThing::SetLeft, &TThing::GetTop,
                         &TThing::SetTop);
    set.AddString<TThing>("name", &TThing::GetName, &TThing::SetName);
    set.AddFont<TThing>("font", &TThing::GetFont, &TThing::SetFont);
    set.AddColor<TThing>("led1", &TThing::GetLed, &TThing::SetLed, 1);
    set.AddColor<TThing>("led2", &TThing::GetLedAt, &TThing::SetLedAt, 2);
    set.AddColor<TThing>("led10", &TThing::GetLed, &TThing::SetLed, 10);
    set.AddInteger<TThing>("hidden", &TThing::GetHidden, &TThing::SetHidden).Active = false;
    return set;
}

// A widget-free instrument with the settings of a file recorder; it joins the element list.
class TTestRecorder : public TElementCore
{
public:
    TTestRecorder() { Denom = "Rekorder"; }
    int32_t GetLeft() const { return left; }
    void SetLeft(int32_t v) { left = v; }
    int32_t GetTop() const { return top; }
    void SetTop(int32_t v) { top = v; }
    int32_t GetWidth() const { return width; }
    void SetWidth(int32_t v) { width = v; }
    int32_t GetHeight() const { return height; }
    void SetHeight(int32_t v) { height = v; }

    bool showDenom = true;
    bool showSource = true;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 100;
    int32_t height = 40;
    std::string file = "record.dat";
    bool ordinal = true;
    bool timestamp = false;
    bool csvfile = false;
};

inline TFLSet &RegisterRecorder(TFLSetList &list,
                                std::vector<std::unique_ptr<TTestRecorder>> &store)
{
    TFLSet &set = list.CreateSet("QXFILEREC");
    set.Factory = [&set, &store]() -> TFLObject * {
        store.push_back(std::make_unique<TTestRecorder>());
        store.back()->FileSet = &set;
        return store.back().get();
    };
    using R = TTestRecorder;
    set.AddString<R>("denom", &R::GetDenom, &R::SetDenom);
    set.AddString<R>("source", &R::GetSource, &R::SetSource);
    set.AddBool<R>("showDenom", &R::showDenom, [](R &r, bool b) { r.showDenom = b; });
    set.AddBool<R>("showSource", &R::showSource, [](R &r, bool b) { r.showSource = b; });
    set.AddIntXY<R>("position", &R::GetLeft, &R::SetLeft, &R::GetTop, &R::SetTop);
    set.AddIntXY<R>("size", &R::GetWidth, &R::SetWidth, &R::GetHeight, &R::SetHeight);
    set.AddString<R>("file", &R::file, [](R &r, const std::string &s) { r.file = s; });
    set.AddBool<R>("ordinal", &R::ordinal, [](R &r, bool b) { r.ordinal = b; });
    set.AddBool<R>("timestamp", &R::timestamp, [](R &r, bool b) { r.timestamp = b; });
    set.AddBool<R>("csvfile", &R::csvfile, [](R &r, bool b) { r.csvfile = b; });
    return set;
}

// Sets the default locale for the life of the object.
class TLocaleScope
{
public:
    explicit TLocaleScope(const QLocale &locale) : old_(QLocale()) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(old_); }
    TLocaleScope(const TLocaleScope &) = delete;
    TLocaleScope &operator=(const TLocaleScope &) = delete;

private:
    QLocale old_;
};

// Loads text through a buffer.
inline bool LoadText(TFileLoad &fl, const QByteArray &text)
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return fl.LoadProject(buffer);
}

// The bytes of one section written through a buffer.
inline QByteArray SaveSetText(TFileLoad &fl, const TFLSet &set, TFLObject &object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fl.OpenWrite(buffer);
    fl.SaveSet(set, object);
    fl.CloseFile();
    return bytes;
}
