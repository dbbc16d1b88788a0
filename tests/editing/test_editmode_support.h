#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/uCopyPaste.h"
#include "editing/uEditMode.h"
#include "instruments/uAppContext.h"
#include "instruments/uQXControls.h"
#include "project/uFileLoader.h"

// A small instrument kind with a project-file section, so that Duplicate, saving and loading
// work as for the real kinds.
class TTestInstrument : public TQXElement
{
public:
    explicit TTestInstrument(QWidget *canvas, int inputKind = 1) : TQXElement(canvas)
    {
        Kind = ekNumericDisp;
        TypeName = "TestInstrument";
        InputKind = inputKind;
        FileSet = &Section();
        Refreshed = true;
        resize(60, 30);
        AttachEditHandle(*this);
    }

    void Duplicate() override
    {
        auto *copy = dynamic_cast<TQXElement *>(FileSet->Factory());
        FileSet->ValueCopy(*copy, *this);
        copy->SetLeft(0);
        copy->SetTop(0);
        copy->Changed();
    }

    int32_t GetInputKind() const { return InputKind; }
    void SetInputKind(int32_t k) { InputKind = k; }

    static TFLSet &Section()
    {
        static TFLSet &set = []() -> TFLSet & {
            TFLSet &s = FLSetList().CreateSet("QXTESTINSTR",
                                              [] { return new TTestInstrument(RunCanvas()); });
            using T = TTestInstrument;
            s.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
            s.AddString<T>("source", &T::GetSource, &T::SetSource);
            s.AddInteger<T>("inputkind", &T::GetInputKind, &T::SetInputKind);
            s.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
            s.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
            s.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
            return s;
        }();
        return set;
    }
};

// A window with a canvas, the edit layer in edit mode and the copy/paste manager; the hooks of
// the property panel and the channel list record what the edit mode asks of them.
class EditFixture : public ::testing::Test
{
protected:
    QWidget *window = nullptr;
    QWidget *canvas = nullptr;
    QLineEdit *propertyField = nullptr; // stands for a field of the property panel
    TEditPanel *panel = nullptr;
    TCopyPaste copyPaste;
    std::vector<TQXElement *> shownFor;
    int propertyHides = 0;
    int channelListHides = 0;

    void SetUp() override
    {
        window = new QWidget;
        window->resize(900, 600);
        canvas = new QWidget(window);
        canvas->setObjectName(QStringLiteral("Canvas"));
        canvas->setFocusPolicy(Qt::StrongFocus);
        canvas->setGeometry(0, 0, 500, 600);
        propertyField = new QLineEdit(window);
        propertyField->setGeometry(500, 0, 400, 30);
        SetRunCanvas(canvas);
        panel = new TEditPanel(canvas);
        panel->CopyPaste = &copyPaste;
        panel->ShowPropertiesFor = [this](TQXElement &e) { shownFor.push_back(&e); };
        panel->HideProperties = [this] { ++propertyHides; };
        panel->HideChannelList = [this] { ++channelListHides; };
        window->show();
        panel->SetEditMode(true);
    }

    void TearDown() override
    {
        delete window;
        SetRunCanvas(nullptr);
        EXPECT_EQ(ElementList().Count(), 0);
    }

    TTestInstrument *add(QRect bounds, const std::string &name = {})
    {
        auto *e = new TTestInstrument(canvas);
        e->setGeometry(bounds);
        e->Denom = name;
        e->show();
        e->Changed();
        return e;
    }

    TEditComp *handle(TQXElement *e) const { return panel->HandleOf(e); }

    // A click on a handle, at a point of the handle.
    void click(TQXElement *e, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(handle(e), b, mods, QPoint(10, 10));
    }

    // Press at (10, 10) of the handle, one move by delta, release; positions are the handle's
    // coordinates at the press.
    void drag(TQXElement *e, QPoint delta, Qt::MouseButton b = Qt::LeftButton,
              Qt::KeyboardModifiers mods = {})
    {
        TEditComp *h = handle(e);
        const QPoint start(10, 10);
        const QPoint origin = h->pos();
        QTest::mousePress(h, b, mods, start);
        QTest::mouseMove(h, start + delta);
        // The handle may have moved: the release is at the same canvas point.
        QTest::mouseRelease(h, b, mods, start + delta - (h->pos() - origin));
    }

    // Element list order of the instruments, by name.
    static std::vector<std::string> listOrder()
    {
        std::vector<std::string> names;
        for (TElementCore *e : ElementList())
            names.push_back(e->Denom);
        return names;
    }
};
