/*
 * Drives the edit layer with simulated mouse and key events and checks selection, moving,
 * deleting, painting and object lifetimes. The layer lies in front of the canvas and holds one
 * handle per instrument, which receives the mouse in its place, while markers show the selection.
 * A click or drag goes to a handle, the layer changes its marks or moves the instruments, and
 * handles and markers must then match the instruments' geometry again. The fixture's hooks record
 * what the property panel and channel list are told, so most tests compare those records and the
 * widgets' positions. Deleting an instrument, the layer or the whole canvas must leave no handle
 * behind.
 */
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>

#include "edit_mode_support.h"
#include "editing/property_editor.h"
#include "editing/property_editor_base.h"
#include "instruments/analog_gauge.h"
#include "instruments/file_recorder.h"
#include "instruments/led.h"
#include "instruments/multi_time_chart.h"
#include "instruments/numeric_display.h"
#include "instruments/push_button.h"
#include "instruments/rectangle_shape.h"
#include "instruments/remote_label.h"
#include "instruments/text_sender.h"
#include "instruments/time_chart.h"

namespace {

using EditModeTest = EditFixture;

TEST_F(EditModeTest, HandleLiesOverItsInstrumentWhichShowsAsItIs)
{
    auto *e = add({40, 50, 60, 30});
    EditHandle *h = handle(e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->parentWidget(), m_panel);
    EXPECT_EQ(h->geometry(), e->geometry());

    // A changed setting shows at once: the background in the middle. So does a change the edit
    // mode is not told of.
    e->setBackgroundColor(0x0000FF);
    // The point is the middle of the instrument: 40 + 30 and 50 + 15. Colours are stored with red
    // in the low byte, so 0x0000FF is seen as red.
    EXPECT_EQ(shownAt({70, 65}), QColor(255, 0, 0));
    // Goes straight to the frame and past the instrument's own setter, so the layer gets no chance
    // to refresh a stored picture.
    e->m_frame->setBrushColor(0x00FF00);
    EXPECT_EQ(shownAt({70, 65}), QColor(0, 255, 0));

    // The layer stays in front of instruments created later.
    add({0, 0, 10, 10});
    EXPECT_EQ(m_canvas->children().last(), m_panel);
}

// In edit mode a new display shows what it shows in run mode, its formatted value, with
// nothing of the layer over it.
TEST_F(EditModeTest, ANewNumericDisplayShowsAsItIsShownInRunMode)
{
    // A real display is built instead of the fixture's test instrument, as its own painting is
    // what counts here. It needs show() because its parent already exists.
    auto *d = new NumericDisplay(m_canvas);
    d->show();
    ASSERT_EQ(d->m_valueLabel->text(), "0");
    ASSERT_NE(handle(d), nullptr);
    // The canvas is grabbed, not the display, so whatever the layer paints over this rectangle is
    // in the picture. The same rectangle in run mode must be equal pixel by pixel.
    const QImage edit = m_canvas->grab(d->geometry()).toImage();
    m_panel->setEditMode(false);
    EXPECT_EQ(edit, m_canvas->grab(d->geometry()).toImage());
    delete d;
}

TEST_F(EditModeTest, ClickSelectsAloneAndShowsThePropertiesCtrlClickAddsAndHidesThem)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    auto *c = add({200, 10, 60, 30});

    click(a);
    ASSERT_EQ(m_panel->marked().size(), 1u);
    EXPECT_EQ(m_panel->marked()[0], handle(a));
    EXPECT_EQ(m_shownFor, std::vector<Instrument *>{a});

    // Taken before the click and compared with "greater than", so the layer may ask for hiding
    // more than once.
    const int hidesBefore = m_propertyHides;
    click(b, Qt::ControlModifier);
    EXPECT_EQ(m_panel->marked(), (std::vector<EditHandle *>{handle(a), handle(b)}));
    // The Ctrl-click added no entry: the panel was shown for the first click alone.
    EXPECT_EQ(m_shownFor.size(), 1u);
    EXPECT_GT(m_propertyHides, hidesBefore);

    // Ctrl-click on a marked one never unmarks it; a plain click on another selects it alone.
    click(a, Qt::ControlModifier);
    EXPECT_EQ(m_panel->marked().size(), 2u);
    click(c);
    EXPECT_EQ(m_panel->marked(), std::vector<EditHandle *>{handle(c)});
    EXPECT_EQ(m_shownFor.back(), c);
}

TEST_F(EditModeTest, WithoutHooksAClickShowsThePropertyPanelAndACtrlClickHidesIt)
{
    // The new layer has none of the hooks that the fixture set on its own, so the clicks reach
    // PropertyEditor itself. The instruments are created afterwards and get their handles from
    // this layer.
    delete m_panel;
    m_panel = new EditLayer(m_canvas);
    m_panel->setEditMode(true);
    PropertyEditor::createListing(KindNumericDisplay);
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    click(a);
    EXPECT_TRUE(PropertyEditor::panelShown());
    EXPECT_EQ(PropertyEditor::currentInstrument(), a);
    click(b, Qt::ControlModifier);
    EXPECT_FALSE(PropertyEditor::panelShown());
    // The listings are static and would otherwise remain for the next test.
    PropertyEditor::destroyListings();
}

TEST_F(EditModeTest, MarkerIsARingTwoPixelsOutsideTheInstrument)
{
    auto *e = add({40, 50, 60, 30});
    click(e);
    ASSERT_EQ(m_panel->markers().size(), 1u);
    SelectionMarker *m = m_panel->markers()[0];
    EXPECT_TRUE(m->isVisible());
    // Two pixels more on each side: 40 - 2 = 38, 50 - 2 = 48, 60 + 4 = 64, 30 + 4 = 34.
    EXPECT_EQ(m->geometry(), QRect(38, 48, 64, 34));
    // Otherwise the marker, which lies in front of the handles, would take the presses meant for
    // them.
    EXPECT_TRUE(m->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The ring is painted, the inside is left to the instrument.
    const QImage layer = m_canvas->grab().toImage();
    const QColor ring(90, 196, 207);
    // The three points are the outer corner, the second column of the left edge and the last pixel
    // at the bottom right, 38 + 64 - 1 = 101 and 48 + 34 - 1 = 81. Column 41 is already inside the
    // instrument, which begins at 40.
    EXPECT_EQ(layer.pixelColor(38, 48), ring);
    EXPECT_EQ(layer.pixelColor(39, 60), ring);
    EXPECT_EQ(layer.pixelColor(101, 81), ring);
    EXPECT_NE(layer.pixelColor(41, 60), ring);
    EXPECT_EQ(layer.pixelColor(70, 65), QColor(255, 255, 255)); // the instrument's background
}

TEST_F(EditModeTest, FourPixelsIsAClickAndFiveADrag)
{
    struct Case
    {
        QPoint delta;
        bool isDrag;
    };
    // The pairs lie on both sides of the limit, in both directions and on both axes. The last one
    // moves on two axes at once and must bring the instrument to (95, 103).
    const Case cases[] = {
        {{4, 0}, false}, {{0, -4}, false}, {{5, 0}, true}, {{0, 5}, true}, {{-5, 3}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x() << "," << c.delta.y());
        auto *e = add({100, 100, 60, 30});
        // Cleared so that the list afterwards holds just what this one gesture showed.
        m_shownFor.clear();
        const int channelHidesBefore = m_channelListHides;
        drag(e, c.delta);
        if (c.isDrag) {
            EXPECT_EQ(e->pos(), QPoint(100, 100) + c.delta);
            EXPECT_TRUE(m_shownFor.empty());
        } else {
            // Below the limit the instrument must not move even by the few pixels of the gesture;
            // it is selected and its properties are shown instead.
            EXPECT_EQ(e->pos(), QPoint(100, 100));
            EXPECT_EQ(m_shownFor, std::vector<Instrument *>{e});
        }
        // The channel list is hidden by a click and by a drag alike.
        EXPECT_GT(m_channelListHides, channelHidesBefore);
        EXPECT_EQ(handle(e)->geometry(), e->geometry());
        ASSERT_EQ(m_panel->markers().size(), 1u);
        EXPECT_TRUE(m_panel->markers()[0]->isVisible());
        EXPECT_EQ(m_panel->markers()[0]->geometry(), e->geometry().adjusted(-2, -2, 2, 2));
        // Takes the handle and marker along, so the next case starts without a selection.
        delete e;
    }
}

TEST_F(EditModeTest, DraggingThreeMarkedInstrumentsMovesAllThreeAndTheirSavedPositions)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 50, 60, 30}, "b");
    auto *c = add({200, 90, 60, 30}, "c");
    click(a);
    click(b, Qt::ControlModifier);
    click(c, Qt::ControlModifier);

    // A press without Ctrl would select the pressed one alone.
    drag(b, {30, 30}, Qt::LeftButton, Qt::ControlModifier);
    // The distance (30, 30) applies to the marked ones alike, though "b" alone was dragged: "a"
    // goes from 10 to 40, "c" from 200 to 230.
    EXPECT_EQ(a->pos(), QPoint(40, 40));
    EXPECT_EQ(b->pos(), QPoint(130, 80));
    EXPECT_EQ(c->pos(), QPoint(230, 120));
    EXPECT_EQ(m_panel->marked().size(), 3u);

    // The project file reads the new places through the position accessors.
    SectionEntry *position = a->m_fileSet->findEntry("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->valueToText(*a), "x=40 y=40");
    EXPECT_EQ(position->valueToText(*b), "x=130 y=80");
    EXPECT_EQ(position->valueToText(*c), "x=230 y=120");
}

TEST_F(EditModeTest, ArrowKeysGoToTheNextMultipleOfTen)
{
    struct Case
    {
        int from, down, up;
    };
    // A value between two tens goes to the nearer end in the key's direction: 25 gives 20 or 30. A
    // multiple of ten moves a full step, 20 to 10 or 30, and 0 stays 0 on the way down.
    const Case cases[] = {{0, 0, 10}, {7, 0, 10}, {20, 10, 30}, {25, 20, 30}, {30, 20, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        // The step functions are tested on their own first, so a failure below points to the key
        // handling.
        EXPECT_EQ(arrowStepDown(c.from), c.down);
        EXPECT_EQ(arrowStepUp(c.from), c.up);

        auto *e = add({c.from, c.from, 60, 30});
        click(e);
        QTest::keyClick(m_canvas, Qt::Key_Left);
        EXPECT_EQ(e->pos(), QPoint(c.down, c.from));
        QTest::keyClick(m_canvas, Qt::Key_Up);
        EXPECT_EQ(e->pos(), QPoint(c.down, c.down));
        // Back to the start for the other two keys, with the selection kept. From 7, Left and Up
        // lead to 0; after the reset, Right and Down lead to 10.
        e->setLeft(c.from);
        e->setTop(c.from);
        QTest::keyClick(m_canvas, Qt::Key_Right);
        QTest::keyClick(m_canvas, Qt::Key_Down);
        EXPECT_EQ(e->pos(), QPoint(c.up, c.up));
        EXPECT_EQ(handle(e)->pos(), e->pos());
        EXPECT_EQ(m_panel->markers()[0]->geometry(), e->geometry().adjusted(-2, -2, 2, 2));
        delete e;
    }
}

// The property panel shows the instrument that the arrow keys move: its position row follows,
// so leaving the X or Y field without typing writes back the new place, not the old one.
TEST_F(EditModeTest, ThePositionRowFollowsMovesByArrowKeys)
{
    // Replaces the fixture's recording hooks with the real property panel, whose fields this test
    // reads.
    m_panel->m_showPropertiesFor = [](Instrument &e) { PropertyEditor::showFor(&e); };
    m_panel->m_hideProperties = [] { PropertyEditor::hidePanel(); };
    PropertyListing &listing = PropertyEditor::createListing(KindNumericDisplay);
    IntRangeRow &position = IntRangeRow::addRow<TestInstrument>(
        listing, "Position", "X", "Y", &Instrument::getLeft, &Instrument::setLeft,
        &Instrument::getTop, &Instrument::setTop);
    // From (25, 47) each key changes one coordinate: Right gives 30, Left 20, Down 50, Up 40. The
    // other coordinate is not a multiple of ten, so an unwanted rounding would be seen.
    const struct
    {
        Qt::Key key;
        QPoint to;
    } cases[] = {{Qt::Key_Right, {30, 47}},
                 {Qt::Key_Down, {25, 50}},
                 {Qt::Key_Left, {20, 47}},
                 {Qt::Key_Up, {25, 40}}};
    for (const auto &c : cases) {
        auto *e = add({25, 47, 60, 30});
        click(e);
        ASSERT_EQ(PropertyEditor::currentInstrument(), e);
        QTest::keyClick(m_canvas, c.key);
        ASSERT_EQ(e->pos(), c.to);
        EXPECT_EQ(position.m_firstEdit->text(), QString::number(c.to.x()));
        EXPECT_EQ(position.m_secondEdit->text(), QString::number(c.to.y()));

        // Into the field and out again, without typing.
        emit position.m_firstEdit->editingFinished();
        emit position.m_secondEdit->editingFinished();
        EXPECT_EQ(e->pos(), c.to);
        EXPECT_EQ(handle(e)->pos(), c.to);
        // Deleted before the next round, which clicks a new instrument at the same place.
        delete e;
    }
    PropertyEditor::destroyListings();
}

TEST_F(EditModeTest, ArrowKeysMoveEveryMarkedInstrument)
{
    // The two start off the grid by different amounts. Right moves "a" by 5 to 30 and "b" by 9 to
    // 110, so the step is worked out for each instrument and not shared.
    auto *a = add({25, 0, 60, 30});
    auto *b = add({101, 0, 60, 30});
    click(a);
    click(b, Qt::ControlModifier);
    QTest::keyClick(m_canvas, Qt::Key_Right);
    EXPECT_EQ(a->x(), 30);
    EXPECT_EQ(b->x(), 110);
}

TEST_F(EditModeTest, DeleteWithoutSelectionPassesTheKeyOnWithSelectionRemovesWithoutAsking)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    add({200, 10, 60, 30});

    // A result of false says that the key was not used, so it can go on to other widgets. The key
    // click after it tests the same through the event path.
    EXPECT_FALSE(m_panel->editKeyDown(Qt::Key_Delete, {}));
    QTest::keyClick(m_canvas, Qt::Key_Delete);
    EXPECT_EQ(instrumentList().count(), 3);

    click(a);
    click(b, Qt::ControlModifier);
    const int hidesBefore = m_propertyHides;
    QTest::keyClick(m_canvas, Qt::Key_Delete);
    EXPECT_EQ(instrumentList().count(), 1);
    // The handle of the third, unmarked instrument is the one that remains.
    EXPECT_EQ(m_panel->handles().size(), 1u);
    EXPECT_TRUE(m_panel->marked().empty());
    EXPECT_TRUE(m_panel->markers().empty());
    EXPECT_GT(m_propertyHides, hidesBefore);

    // "Entfernen" with nothing marked does nothing.
    m_panel->deleteSelection();
    EXPECT_EQ(instrumentList().count(), 1);
}

TEST_F(EditModeTest, KeysTypedIntoThePropertyPanelDoNotReachTheEditMode)
{
    auto *e = add({10, 10, 60, 30});
    click(e);
    m_propertyField->setText(QStringLiteral("abc"));
    // With the cursor at the start, Delete removes "a" and Right steps behind "b". That is why the
    // second Delete further down removes "c" and leaves "b".
    m_propertyField->setCursorPosition(0);
    QTest::keyClick(m_propertyField, Qt::Key_Delete);
    QTest::keyClick(m_propertyField, Qt::Key_Right);
    EXPECT_EQ(m_propertyField->text(), QStringLiteral("bc"));
    // The instrument is still selected, so a key that leaked to the edit mode would have deleted
    // or moved it.
    EXPECT_TRUE(instrumentList().contains(e));
    EXPECT_EQ(e->pos(), QPoint(10, 10));

    // The same with the window active and the field holding the focus, as in the program.
    m_window->activateWindow();
    m_propertyField->setFocus();
    // Lets the activation and the focus change be delivered before they are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), m_propertyField);
    QTest::keyClick(m_propertyField, Qt::Key_Delete);
    EXPECT_EQ(m_propertyField->text(), QStringLiteral("b"));
    EXPECT_TRUE(instrumentList().contains(e));

    // Back on the canvas the keys work again.
    m_canvas->setFocus();
    QTest::keyClick(m_canvas, Qt::Key_Right);
    EXPECT_EQ(e->pos(), QPoint(20, 10));
}

TEST_F(EditModeTest, KeysAreIgnoredOutsideEditMode)
{
    auto *e = add({25, 10, 60, 30});
    // Selected while edit mode is on, so that leaving the mode has a selection to clear.
    click(e);
    m_panel->setEditMode(false);
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_TRUE(m_panel->marked().empty());
    // In edit mode with a selection, Left would take 25 to 20 and Delete would remove the
    // instrument.
    QTest::keyClick(m_canvas, Qt::Key_Left);
    QTest::keyClick(m_canvas, Qt::Key_Delete);
    EXPECT_EQ(e->x(), 25);
    EXPECT_TRUE(instrumentList().contains(e));
}

TEST_F(EditModeTest, RightClickOpensTheInstrumentMenuRightDragDoesNot)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    click(a);

    // Dragging with the right button is neither a move nor a menu request, so "b" stays where it
    // is.
    drag(b, {20, 0}, Qt::RightButton);
    EXPECT_FALSE(m_panel->m_instrumentMenu->isVisible());
    EXPECT_EQ(b->pos(), QPoint(100, 10));

    const int hidesBefore = m_propertyHides;
    click(b, {}, Qt::RightButton);
    EXPECT_TRUE(m_panel->m_instrumentMenu->isVisible());
    EXPECT_EQ(m_panel->popupHandle(), handle(b));
    // "a" was selected before; the right click replaces it, so the menu and the selection refer to
    // the same instrument.
    EXPECT_EQ(m_panel->marked(), std::vector<EditHandle *>{handle(b)});
    EXPECT_GT(m_propertyHides, hidesBefore);
    m_panel->m_instrumentMenu->hide();

    // The empty string is the separator, whose action has no text. The list also fixes the order
    // of the items.
    const QStringList items = {QStringLiteral("Nach Vorne"), QStringLiteral("Nach Hinten"),
                               QString(), QStringLiteral("Kopieren"), QStringLiteral("Einfügen")};
    QStringList actual;
    for (QAction *act : m_panel->m_instrumentMenu->actions())
        actual << act->text();
    EXPECT_EQ(actual, items);
    EXPECT_TRUE(m_panel->m_menuSeparator->isSeparator());
}

TEST_F(EditModeTest, PressOnTheBackgroundClearsAndHidesRightReleaseOpensThePasteMenu)
{
    auto *e = add({10, 10, 60, 30});
    click(e);
    const int propertyHidesBefore = m_propertyHides;
    const int channelHidesBefore = m_channelListHides;
    // Sent to the layer itself at a point outside the instrument, as a press on the instrument
    // would go to its handle.
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(m_panel->marked().empty());
    EXPECT_GT(m_propertyHides, propertyHidesBefore);
    EXPECT_GT(m_channelListHides, channelHidesBefore);
    // The left button must not open the menu that the right button opens next.
    EXPECT_FALSE(m_panel->m_canvasMenu->isVisible());

    QTest::mouseClick(m_panel, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_TRUE(m_panel->m_canvasMenu->isVisible());
    m_panel->m_canvasMenu->hide();
}

TEST_F(EditModeTest, AHundredAndFirstSelectionIsIgnored)
{
    // Runs once more than the limit. The handles are marked directly because the instruments
    // overlap and a click at one place could hit another.
    for (int i = 0; i < EditLayer::MaxMarked + 1; ++i) {
        auto *e = add({i, i, 10, 10});
        m_panel->markHandle(handle(e));
    }
    EXPECT_EQ(m_panel->marked().size(), std::size_t(EditLayer::MaxMarked));
    // The refused one must not get a marker either, or markers and marks would no longer
    // correspond.
    EXPECT_EQ(m_panel->markers().size(), std::size_t(EditLayer::MaxMarked));
}

TEST_F(EditModeTest, LeavingAndReenteringAlignsEveryHandleOverTheInstrumentAsItIsNow)
{
    auto *e = add({10, 10, 60, 30});
    m_panel->setEditMode(false);
    // Run mode moves and repaints the instrument behind the handle's back.
    e->setGeometry(150, 60, 80, 40);
    e->m_frame->setBrushColor(0x00FF00);
    m_panel->alignAllHandles();
    m_panel->setEditMode(true);
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_canvas->children().last(), m_panel);
    EXPECT_EQ(handle(e)->geometry(), QRect(150, 60, 80, 40));
    // The middle of the new rectangle: 150 + 40 and 60 + 20.
    EXPECT_EQ(shownAt({190, 80}), QColor(0, 255, 0));
}

TEST_F(EditModeTest, CtrlCCopiesTheFirstMarkedCtrlVPastesEvenWithNothingMarked)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 10, 60, 30}, "b");
    // "b" is marked first although "a" was created first, so copying "b" proves that the order of
    // marking decides.
    click(b);
    click(a, Qt::ControlModifier);
    QTest::keyClick(m_canvas, Qt::Key_C, Qt::ControlModifier);
    m_panel->clearMarks();
    QTest::keyClick(m_canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"a", "b", "b"}));
    auto *copy = dynamic_cast<Instrument *>(instrumentList()[2]);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    ASSERT_NE(handle(copy), nullptr);
    EXPECT_EQ(handle(copy)->geometry(), copy->geometry());
}

// Counts the paint events that edit handles receive.
class HandlePaintCounter : public QObject
{
public:
    // Installed on the application, so events of widgets created later are seen as well. The
    // destructor removes the filter before the counter goes away.
    HandlePaintCounter() { qApp->installEventFilter(this); }
    ~HandlePaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<EditHandle *>(watched))
            ++m_paints;
        // Returning false passes the event on; the counter observes and does not block.
        return false;
    }
    int m_paints = 0;
};

// The instruments show themselves through the layer: loading, painting the edit mode, leaving
// and entering it, pasting and dragging take no picture of any instrument, and the handles
// are never painted. A picture of a shown widget walks the whole window first, and so does each
// handle queued for painting, so either made the edit mode grow with the square of the
// instruments.
TEST_F(EditModeTest, TheEditModeTakesNoPictureOfAnyInstrument)
{
    constexpr int Count = 6;
    // With a step of 70 and a width of 60 the instruments do not overlap, and their colour can be
    // read from the screen one by one.
    for (int i = 0; i < Count; ++i)
        add({10 + 70 * i, 10, 60, 30}, "i" + std::to_string(i))->setBackgroundColor(0x0000FF);
    ProjectFile file(sectionRegistry());
    QBuffer saved;
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.saveProject(saved));
    // The destructor removes the entry, so index 0 holds the next instrument each time.
    while (instrumentList().count() > 0)
        delete instrumentList()[0];

    // Reset after the preparation, so pictures taken while building and saving the project do not
    // count.
    TestInstrument::s_pictures = 0;
    HandlePaintCounter handlePaints;
    QBuffer load(&saved.buffer());
    ASSERT_TRUE(load.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.loadProject(load));
    ASSERT_EQ(instrumentList().count(), Count);
    // repaint() paints at once, unlike update(), so the paint events fall within the counted
    // stretch. It is repeated after each change of state.
    m_window->repaint();
    m_panel->setEditMode(false);
    m_window->repaint();
    m_panel->alignAllHandles();
    m_panel->setEditMode(true);
    m_window->repaint();
    auto *first = dynamic_cast<Instrument *>(instrumentList()[0]);
    m_copyPaste.copy(first);
    ASSERT_TRUE(m_copyPaste.paste());
    m_window->repaint();
    // Loading filled the indexes 0 to Count - 1, so the pasted one is at Count.
    auto *copy = dynamic_cast<Instrument *>(instrumentList()[Count]);
    drag(copy, {0, 100});
    m_window->repaint();
    EXPECT_EQ(TestInstrument::s_pictures, 0);
    EXPECT_EQ(handlePaints.m_paints, 0);

    // What the user sees: the loaded ones and the moved copy.
    EXPECT_EQ(handle(first)->geometry(), QRect(10, 10, 60, 30));
    EXPECT_EQ(shownAt({40, 25}), QColor(255, 0, 0));
    // The copy was pasted at the origin and dragged down by 100, so its middle is 0 + 30 and 100 +
    // 15.
    EXPECT_EQ(shownAt({30, 115}), QColor(255, 0, 0));
}

// While the mouse is down, the marked instruments themselves follow it; the places they left
// show what lies under them.
TEST_F(EditModeTest, DraggedInstrumentsAreSeenAtTheirNewPlacesBeforeTheRelease)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 50, 60, 30}, "b");
    a->setBackgroundColor(0x0000FF);
    b->setBackgroundColor(0xFF0000);
    // Read at an empty spot, to have the bare canvas to compare the vacated places with.
    const QColor canvas = shownAt({300, 300});
    click(a);
    click(b, Qt::ControlModifier);

    EditHandle *h = handle(b);
    QTest::mousePress(h, Qt::LeftButton, Qt::ControlModifier, {10, 10});
    // The distance is the difference of the two points in the handle: (40, 110) - (10, 10) = (30,
    // 100). The button is still down during the checks that follow.
    QTest::mouseMove(h, {40, 110});
    EXPECT_EQ(shownAt({70, 125}), QColor(255, 0, 0));  // a, moved by (30, 100)
    EXPECT_EQ(shownAt({160, 165}), QColor(0, 0, 255)); // b
    // These two points are the middles of the old places, which must show the canvas again.
    EXPECT_EQ(shownAt({40, 25}), canvas);
    EXPECT_EQ(shownAt({130, 65}), canvas);
    EXPECT_EQ(handle(a)->geometry(), a->geometry());
    EXPECT_EQ(h->geometry(), b->geometry());

    // The handle has moved along, so (10, 10) inside it is now the spot where the mouse already
    // is. The release therefore adds no further movement.
    QTest::mouseRelease(h, Qt::LeftButton, Qt::ControlModifier, {10, 10});
    EXPECT_EQ(a->pos(), QPoint(40, 110));
    EXPECT_EQ(b->pos(), QPoint(130, 150));
    SectionEntry *position = a->m_fileSet->findEntry("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->valueToText(*b), "x=130 y=150");
    EXPECT_EQ(m_panel->markers()[0]->geometry(), a->geometry().adjusted(-2, -2, 2, 2));
    EXPECT_TRUE(m_panel->markers()[1]->isVisible());
}

// Sizes far beyond any screen, from a file as from the property panel, are cut to the kind's
// maximum; the edit mode and the run mode then draw them.
// Without the limits these sizes crash (a picture too large to allocate, then written) or take
// gigabytes.
TEST_F(EditModeTest, EveryKindCutsExtremeSizesAndIsDrawnInEitherMode)
{
    // The loader needs the section of each kind to know its tag, so registration comes before the
    // first load.
    SectionRegistry &sets = sectionRegistry();
    registerAnalogGaugeSection(sets);
    registerNumericDisplaySection(sets);
    registerTimeChart(sets);
    registerMultiTimeChart(sets);
    registerRemoteLabelSection(sets);
    registerTextSenderSection(sets);
    registerButtonSection(sets);
    registerLedSection(sets);
    registerFileRecorder(sets);
    constexpr int Max = Instrument::MaxExtent;
    struct Kind
    {
        const char *tag;
        QSize maximum;
    };
    // The text sender has a lower height limit than the other kinds, which is why the maximum is
    // kept per kind.
    const Kind kinds[] = {
        {"QXANALOGDISP", {Max, Max}},  {"QXNUMERICDISP", {Max, Max}},
        {"QXTIMECHART", {Max, Max}},   {"QXMULTITIMECHART", {Max, Max}},
        {"QXREMOTELABEL", {Max, Max}}, {"QXSTRINGSEND", {Max, TextSender::MaxHeight}},
        {"QXBUTTON", {Max, Max}},      {"QXLED", {Max, Max}},
        {"QXFILEREC", {Max, Max}},
    };
    struct Size
    {
        int64_t x, y;
    };
    // Covers one long side, both sides too large, the largest 32-bit value, negative values, one
    // above the limit and the limit itself. For instance (-1, -2147483648) must become 0 x 0,
    // while Max in the last pair must pass uncut.
    const Size sizes[] = {{200, 100000},       {40000, 40000},  {2147483647, 2147483647},
                          {-1, -2147483648LL}, {Max + 1, 1025}, {Max, 50}};
    for (const Kind &kind : kinds) {
        for (const Size &size : sizes) {
            SCOPED_TRACE(std::string(kind.tag) + " " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
            // A project of one section: the tag on its own line, then the size, with CR LF line
            // ends.
            const std::string text = std::string(kind.tag) +
                                     "\r\nsize x=" + std::to_string(size.x) +
                                     " y=" + std::to_string(size.y) + "\r\n";
            QByteArray bytes = QByteArray::fromStdString(text);
            QBuffer buffer(&bytes);
            ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
            ASSERT_TRUE(ProjectFile(sets).loadProject(buffer));
            // The instrument itself, not the sub-instruments (curves) of its own.
            const QList<Instrument *> loaded =
                m_canvas->findChildren<Instrument *>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(loaded.size(), 1);
            Instrument *e = loaded[0];
            // The clamping is done in 64 bits and the result then fits an int.
            const QSize expected(int(std::clamp<int64_t>(size.x, 0, kind.maximum.width())),
                                 int(std::clamp<int64_t>(size.y, 0, kind.maximum.height())));
            // A size that is not cut would take gigabytes below: stop here.
            ASSERT_EQ(e->size(), expected);

            // The same through the setters that the property panel calls.
            e->setWidth(int(std::clamp<int64_t>(size.y, INT32_MIN, INT32_MAX)));
            e->setHeight(int(std::clamp<int64_t>(size.x, INT32_MIN, INT32_MAX)));
            EXPECT_LE(e->width(), kind.maximum.width());
            EXPECT_LE(e->height(), kind.maximum.height());
            EXPECT_GE(e->width(), 0);
            EXPECT_GE(e->height(), 0);

            m_window->repaint();
            if (auto *sender = dynamic_cast<TextSender *>(e)) {
                // The glyph picture is limited in both directions by the maximum height, even when
                // the sender itself is as wide as Max.
                EXPECT_LE(sender->m_glyph.width(), TextSender::MaxHeight);
                EXPECT_LE(sender->m_glyph.height(), TextSender::MaxHeight);
            }
            // In run mode the instrument itself is drawn.
            m_panel->setEditMode(false);
            m_window->repaint();
            m_panel->setEditMode(true);
            // The next round expects exactly one instrument directly on the canvas.
            delete e;
        }
    }
}

// --- who deletes the handle ---------------------------------------------------------------------

TEST_F(EditModeTest, InstrumentDeletedFirstTakesItsHandleAndMarkerAlong)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    click(a);
    click(b, Qt::ControlModifier);
    delete a;
    // The deleted one was marked and first in the lists; it must vanish from handles, marks and
    // markers together while "b" stays marked.
    EXPECT_EQ(m_panel->handles(), std::vector<EditHandle *>{handle(b)});
    EXPECT_EQ(m_panel->marked(), std::vector<EditHandle *>{handle(b)});
    EXPECT_EQ(m_panel->markers().size(), 1u);
}

TEST_F(EditModeTest, LayerDeletedFirstLeavesInstrumentsWithoutHandles)
{
    auto *a = add({10, 10, 60, 30});
    click(a);
    delete m_panel;
    // The layer is gone, so the fixture's pointer is cleared and nothing can use it.
    m_panel = nullptr;
    // The instrument belongs to the canvas and survives, but its reference to the handle has to be
    // empty.
    EXPECT_FALSE(a->m_editHandle);
    a->setLeft(20); // Changed and the marker hook must not reach the gone layer
    // Creating an instrument must also work when no layer exists to give it a handle.
    auto *b = add({0, 0, 10, 10});
    EXPECT_FALSE(b->m_editHandle);
    delete a;
}

TEST_F(EditModeTest, CanvasDeletedWithLayerAndInstrumentsInEitherOrder)
{
    // The canvas deletes its children in stacking order: once with the layer first, once last.
    for (bool layerFirst : {true, false}) {
        SCOPED_TRACE(layerFirst);
        // A canvas of its own for each round, so that deleting it does not touch the fixture's.
        auto *host = new QWidget(m_window);
        auto *layer = new EditLayer(host);
        for (int i = 0; i < 3; ++i)
            new TestInstrument(host);
        // lower() makes the layer the first child and thus the first to be deleted, while the
        // instruments still exist. Otherwise it stays last and its handles lose their instruments
        // first.
        if (layerFirst)
            layer->lower();
        // With one handle marked, a marker is part of the teardown in both orders.
        layer->markHandle(layer->handles().front());
        delete host;
        EXPECT_EQ(instrumentList().count(), 0);
    }
}

} // namespace
