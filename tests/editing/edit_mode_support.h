#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/copy_paste.h"
#include "editing/edit_mode.h"
#include "instruments/app_context.h"
#include "instruments/instrument.h"
#include "project/project_file.h"

// A small instrument kind with a project-file section, so that Duplicate, saving and loading
// work as for the real kinds.
class TestInstrument : public Instrument
{
public:
    explicit TestInstrument(QWidget *canvas, int inputKind = 1) : Instrument(canvas)
    {
        m_kind = KindNumericDisplay;
        m_typeName = "TestInstrument";
        m_inputKind = inputKind;
        m_fileSet = &section();
        m_refreshed = true;
        resize(60, 30);
        attachEditHandle(*this);
    }

    void duplicate() override
    {
        auto *copy = dynamic_cast<Instrument *>(m_fileSet->m_factory());
        m_fileSet->valueCopy(*copy, *this);
        copy->setLeft(0);
        copy->setTop(0);
        copy->changed();
    }

    // Paints that went into a picture of the instrument (QWidget::grab), not onto the screen.
    static inline int s_pictures = 0;

    int32_t getInputKind() const { return m_inputKind; }
    void setInputKind(int32_t k) { m_inputKind = k; }

    static SectionDefinition &section()
    {
        static SectionDefinition &set = []() -> SectionDefinition & {
            SectionDefinition &s = sectionRegistry().createSet("QXTESTINSTR", [] {
                // Shown, as every kind's factory shows what it makes.
                auto *e = new TestInstrument(runCanvas());
                e->show();
                return e;
            });
            using T = TestInstrument;
            s.addString<T>("denom", &T::getName, &T::setName);
            s.addString<T>("source", &T::getSource, &T::setSource);
            s.addInteger<T>("inputkind", &T::getInputKind, &T::setInputKind);
            s.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
            s.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
            s.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
            return s;
        }();
        return set;
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // A picture is painted into a pixmap; the window's backing store is an image.
        const QPaintDevice *target = redirected(nullptr);
        if (target && target->devType() == QInternal::Pixmap)
            ++s_pictures;
        Instrument::paintEvent(e);
    }
};

// A window with a canvas, the edit layer in edit mode and the copy/paste manager; the hooks of
// the property panel and the channel list record what the edit mode asks of them.
class EditFixture : public ::testing::Test
{
protected:
    QWidget *m_window = nullptr;
    QWidget *m_canvas = nullptr;
    QLineEdit *m_propertyField = nullptr; // stands for a field of the property panel
    EditLayer *m_panel = nullptr;
    CopyPaste m_copyPaste;
    std::vector<Instrument *> m_shownFor;
    int m_propertyHides = 0;
    int m_channelListHides = 0;

    void SetUp() override
    {
        m_window = new QWidget;
        m_window->resize(900, 600);
        m_canvas = new QWidget(m_window);
        m_canvas->setObjectName(QStringLiteral("Canvas"));
        m_canvas->setFocusPolicy(Qt::StrongFocus);
        m_canvas->setGeometry(0, 0, 500, 600);
        m_propertyField = new QLineEdit(m_window);
        m_propertyField->setGeometry(500, 0, 400, 30);
        setRunCanvas(m_canvas);
        m_panel = new EditLayer(m_canvas);
        m_panel->m_copyPaste = &m_copyPaste;
        m_panel->m_showPropertiesFor = [this](Instrument &e) { m_shownFor.push_back(&e); };
        m_panel->m_hideProperties = [this] { ++m_propertyHides; };
        m_panel->m_hideChannelList = [this] { ++m_channelListHides; };
        m_window->show();
        m_panel->setEditMode(true);
    }

    void TearDown() override
    {
        delete m_window;
        setRunCanvas(nullptr);
        EXPECT_EQ(instrumentList().count(), 0);
    }

    TestInstrument *add(QRect bounds, const std::string &name = {})
    {
        auto *e = new TestInstrument(m_canvas);
        e->setGeometry(bounds);
        e->m_name = name;
        e->show();
        e->changed();
        return e;
    }

    EditHandle *handle(Instrument *e) const { return m_panel->handleOf(e); }

    // The colour the canvas shows at a point, with everything on it (the layer too).
    QColor shownAt(QPoint canvasPos) const
    {
        return m_canvas->grab(QRect(canvasPos, QSize(1, 1))).toImage().pixelColor(0, 0);
    }

    // A click on a handle, at a point of the handle.
    void click(Instrument *e, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(handle(e), b, mods, QPoint(10, 10));
    }

    // Press at (10, 10) of the handle, one move by delta, release; positions are the handle's
    // coordinates at the press.
    void drag(Instrument *e, QPoint delta, Qt::MouseButton b = Qt::LeftButton,
              Qt::KeyboardModifiers mods = {})
    {
        EditHandle *h = handle(e);
        const QPoint start(10, 10);
        const QPoint origin = h->pos();
        QTest::mousePress(h, b, mods, start);
        QTest::mouseMove(h, start + delta);
        // The handle may have moved: the release is at the same canvas point.
        QTest::mouseRelease(h, b, mods, start + delta - (h->pos() - origin));
    }

    // m_instrument list order of the instruments, by name.
    static std::vector<std::string> listOrder()
    {
        std::vector<std::string> names;
        for (InstrumentCore *e : instrumentList())
            names.push_back(e->m_name);
        return names;
    }
};
