/*
 * Drives the edit layer that lies over a canvas of instruments, mostly with synthetic mouse and
 * key events, and checks selection, dragging, key steps, deletion, menus, pasting and teardown.
 * Creating an instrument gives it a handle on the layer; mouse events go to handles or the layer,
 * key events to the canvas or the property field. Results are read from widget geometry, from the
 * handle, mark and marker lists, and from what the fixture's hooks record. Those records build up
 * within a test, so a step is checked against a snapshot or after a clear.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "editing/uPropertyEditorBase.h"
#include "instruments/uShape.h"
#include "test_editmode_support.h"

namespace {

using EditModeTest = EditFixture;

TEST_F(EditModeTest, HandleShowsAPictureOfItsInstrumentAtItsPlace)
{
    auto *e = add({40, 50, 60, 30});
    TEditComp *h = handle(e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->parentWidget(), panel);
    EXPECT_EQ(h->geometry(), e->geometry());
    EXPECT_EQ(h->Picture().size(), QSize(60, 30));

    // A changed setting repaints the picture: the background shows in the middle.
    e->SetBackgroundColor(0x0000FF);
    // The colour number holds red in its lowest byte, so 0x0000FF reads back as QColor(255, 0, 0).
    // The point (30, 15) is the centre of the 60 by 30 picture.
    EXPECT_EQ(h->Picture().toImage().pixelColor(30, 15), QColor(255, 0, 0));

    // The layer stays in front of instruments created later.
    add({0, 0, 10, 10});
    // Qt keeps child widgets in stacking order, so the last child is the topmost one.
    EXPECT_EQ(canvas->children().last(), panel);
}

TEST_F(EditModeTest, ClickSelectsAloneAndShowsTheProperties_CtrlClickAddsAndHidesThem)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    auto *c = add({200, 10, 60, 30});

    click(a);
    ASSERT_EQ(panel->Marked().size(), 1u);
    EXPECT_EQ(panel->Marked()[0], handle(a));
    EXPECT_EQ(shownFor, std::vector<TQXElement *>{a});

    const int hidesBefore = propertyHides;
    click(b, Qt::ControlModifier);
    EXPECT_EQ(panel->Marked(), (std::vector<TEditComp *>{handle(a), handle(b)}));
    // Still the one entry from the click on a: with two marked, the show hook is not called again.
    EXPECT_EQ(shownFor.size(), 1u);
    EXPECT_GT(propertyHides, hidesBefore);

    // Ctrl-click on a marked one never unmarks it; a plain click on another selects it alone.
    click(a, Qt::ControlModifier);
    EXPECT_EQ(panel->Marked().size(), 2u);
    click(c);
    EXPECT_EQ(panel->Marked(), std::vector<TEditComp *>{handle(c)});
    EXPECT_EQ(shownFor.back(), c);
}

TEST_F(EditModeTest, WithoutHooksAClickShowsThePropertyPanelAndACtrlClickHidesIt)
{
    // The fixture's layer has its hooks set, so a fresh one without them takes its place. This
    // comes before the instruments are created, because their constructor attaches the handle.
    delete panel;
    panel = new TEditPanel(canvas);
    panel->SetEditMode(true);
    TPropertyEditor::CreateListing(ekNumericDisp);
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    click(a);
    EXPECT_TRUE(TPropertyEditor::PanelShown());
    EXPECT_EQ(TPropertyEditor::CurrentInstrument(), a);
    click(b, Qt::ControlModifier);
    EXPECT_FALSE(TPropertyEditor::PanelShown());
    // The listings are reached through static calls and TearDown does not remove them, so the test
    // does it here.
    TPropertyEditor::DestroyListings();
}

TEST_F(EditModeTest, MarkerIsARingTwoPixelsOutsideTheInstrument)
{
    auto *e = add({40, 50, 60, 30});
    click(e);
    ASSERT_EQ(panel->Markers().size(), 1u);
    TSelectionMarker *m = panel->Markers()[0];
    EXPECT_TRUE(m->isVisible());
    // Two pixels on every side: 40 - 2 = 38, 50 - 2 = 48, 60 + 4 = 64, 30 + 4 = 34.
    EXPECT_EQ(m->geometry(), QRect(38, 48, 64, 34));
    EXPECT_TRUE(m->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The ring is painted, the inside is left to the handle.
    const QImage layer = panel->grab().toImage();
    const QColor ring(90, 196, 207);
    EXPECT_EQ(layer.pixelColor(38, 48), ring);
    EXPECT_EQ(layer.pixelColor(39, 60), ring);
    // The bottom right pixel of the marker: 38 + 64 - 1 = 101 and 48 + 34 - 1 = 81.
    EXPECT_EQ(layer.pixelColor(101, 81), ring);
    // The ring covers columns 38 and 39 on the left; the instrument starts at 40, so 41 is already
    // inside.
    EXPECT_NE(layer.pixelColor(41, 60), ring);
    EXPECT_EQ(layer.pixelColor(70, 65), QColor(255, 255, 255)); // the instrument's background
}

TEST_F(EditModeTest, FourPixelsIsAClickAndFiveADrag)
{
    struct TCase
    {
        QPoint delta;
        bool isDrag;
    };
    // The sign of the movement does not matter: -4 is still a click, -5 already a drag.
    const TCase cases[] = {
        {{4, 0}, false}, {{0, -4}, false}, {{5, 0}, true}, {{0, 5}, true}, {{-5, 3}, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x() << "," << c.delta.y());
        auto *e = add({100, 100, 60, 30});
        // Without this the entry from an earlier click case would still be there and the drag
        // cases would fail their empty check.
        shownFor.clear();
        const int channelHidesBefore = channelListHides;
        drag(e, c.delta);
        if (c.isDrag) {
            // The whole distance counts once the threshold is passed: a move of 5 takes the
            // instrument from 100 to 105, not to 101.
            EXPECT_EQ(e->pos(), QPoint(100, 100) + c.delta);
            EXPECT_TRUE(shownFor.empty());
        } else {
            EXPECT_EQ(e->pos(), QPoint(100, 100));
            EXPECT_EQ(shownFor, std::vector<TQXElement *>{e});
        }
        EXPECT_GT(channelListHides, channelHidesBefore);
        EXPECT_EQ(handle(e)->geometry(), e->geometry());
        ASSERT_EQ(panel->Markers().size(), 1u);
        EXPECT_TRUE(panel->Markers()[0]->isVisible());
        EXPECT_EQ(panel->Markers()[0]->geometry(), e->geometry().adjusted(-2, -2, 2, 2));
        // Takes the handle and the marker along, so the next case starts with an empty layer.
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
    EXPECT_EQ(a->pos(), QPoint(40, 40));
    EXPECT_EQ(b->pos(), QPoint(130, 80));
    EXPECT_EQ(c->pos(), QPoint(230, 120));
    // The Ctrl press on the already marked b left the selection as it was.
    EXPECT_EQ(panel->Marked().size(), 3u);

    // The project file reads the new places through the position accessors.
    TFLEintrag *position = a->FileSet->FindEntry("position");
    ASSERT_NE(position, nullptr);
    // All test instruments share one static section, so the entry found through a can read b and c
    // as well.
    EXPECT_EQ(position->ValueToText(*a), "x=40 y=40");
    EXPECT_EQ(position->ValueToText(*b), "x=130 y=80");
    EXPECT_EQ(position->ValueToText(*c), "x=230 y=120");
}

TEST_F(EditModeTest, ArrowKeysGoToTheNextMultipleOfTen)
{
    struct TCase
    {
        int from, down, up;
    };
    // A multiple of ten moves a full step, 20 to 10 or 30; anything else snaps to its neighbour,
    // 25 to 20 or 30. Stepping down from 0 stays at 0.
    const TCase cases[] = {{0, 0, 10}, {7, 0, 10}, {20, 10, 30}, {25, 20, 30}, {30, 20, 40}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(ArrowStepDown(c.from), c.down);
        EXPECT_EQ(ArrowStepUp(c.from), c.up);

        auto *e = add({c.from, c.from, 60, 30});
        click(e);
        QTest::keyClick(canvas, Qt::Key_Left);
        EXPECT_EQ(e->pos(), QPoint(c.down, c.from));
        QTest::keyClick(canvas, Qt::Key_Up);
        EXPECT_EQ(e->pos(), QPoint(c.down, c.down));
        // Left and Up have moved the instrument, so both coordinates go back to the start value
        // before the upward steps.
        e->SetLeft(c.from);
        e->SetTop(c.from);
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down);
        EXPECT_EQ(e->pos(), QPoint(c.up, c.up));
        EXPECT_EQ(handle(e)->pos(), e->pos());
        EXPECT_EQ(panel->Markers()[0]->geometry(), e->geometry().adjusted(-2, -2, 2, 2));
        delete e;
    }
}

TEST_F(EditModeTest, ArrowKeysMoveEveryMarkedInstrument)
{
    auto *a = add({25, 0, 60, 30});
    auto *b = add({101, 0, 60, 30});
    click(a);
    click(b, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Right);
    // Each instrument snaps on its own instead of sharing one offset: a moves by 5 and b by 9, so
    // their distance grows from 76 to 80.
    EXPECT_EQ(a->x(), 30);
    EXPECT_EQ(b->x(), 110);
}

TEST_F(EditModeTest, DeleteWithoutSelectionPassesTheKeyOn_WithSelectionRemovesWithoutAsking)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    add({200, 10, 60, 30});

    // False means the key was not used and may go on to others.
    EXPECT_FALSE(panel->EditKeyDown(Qt::Key_Delete, {}));
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(ElementList().Count(), 3);

    click(a);
    click(b, Qt::ControlModifier);
    const int hidesBefore = propertyHides;
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(ElementList().Count(), 1);
    EXPECT_EQ(panel->Handles().size(), 1u);
    EXPECT_TRUE(panel->Marked().empty());
    EXPECT_TRUE(panel->Markers().empty());
    EXPECT_GT(propertyHides, hidesBefore);

    // "Entfernen" with nothing marked does nothing.
    panel->DeleteSelection();
    EXPECT_EQ(ElementList().Count(), 1);
}

TEST_F(EditModeTest, KeysTypedIntoThePropertyPanelDoNotReachTheEditMode)
{
    auto *e = add({10, 10, 60, 30});
    click(e);
    propertyField->setText(QStringLiteral("abc"));
    propertyField->setCursorPosition(0);
    QTest::keyClick(propertyField, Qt::Key_Delete);
    QTest::keyClick(propertyField, Qt::Key_Right);
    // Delete at position 0 removed the "a"; Right then moved the cursor to 1, which the next
    // Delete below relies on.
    EXPECT_EQ(propertyField->text(), QStringLiteral("bc"));
    EXPECT_TRUE(ElementList().Contains(e));
    EXPECT_EQ(e->pos(), QPoint(10, 10));

    // The same with the window active and the field holding the focus, as in the program.
    window->activateWindow();
    propertyField->setFocus();
    // The activation has to be processed first, since QApplication reports a focus widget only for
    // an active window.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), propertyField);
    QTest::keyClick(propertyField, Qt::Key_Delete);
    // The cursor still stands at 1, so this Delete removed the "c".
    EXPECT_EQ(propertyField->text(), QStringLiteral("b"));
    EXPECT_TRUE(ElementList().Contains(e));

    // Back on the canvas the keys work again.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(e->pos(), QPoint(20, 10));
}

TEST_F(EditModeTest, KeysAreIgnoredOutsideEditMode)
{
    // 25 is not a multiple of ten, so a Left key that got through would show as a move to 20.
    auto *e = add({25, 10, 60, 30});
    click(e);
    panel->SetEditMode(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->Marked().empty());
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(e->x(), 25);
    EXPECT_TRUE(ElementList().Contains(e));
}

TEST_F(EditModeTest, RightClickOpensTheInstrumentMenu_RightDragDoesNot)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    // Marking a first lets the right click on b show that it replaces the selection.
    click(a);

    drag(b, {20, 0}, Qt::RightButton);
    EXPECT_FALSE(panel->PopupMenu1->isVisible());
    EXPECT_EQ(b->pos(), QPoint(100, 10));

    const int hidesBefore = propertyHides;
    click(b, {}, Qt::RightButton);
    EXPECT_TRUE(panel->PopupMenu1->isVisible());
    EXPECT_EQ(panel->PopupHandle(), handle(b));
    EXPECT_EQ(panel->Marked(), std::vector<TEditComp *>{handle(b)});
    EXPECT_GT(propertyHides, hidesBefore);
    // An open popup takes the application's mouse and key input, so it is closed before going on.
    panel->PopupMenu1->hide();

    // The blank entry is the separator, which actions() returns as well.
    const QStringList items = {QStringLiteral("Nach Vorne"), QStringLiteral("Nach Hinten"),
                               QString(), QStringLiteral("Kopieren"), QStringLiteral("Einfügen")};
    QStringList actual;
    for (QAction *act : panel->PopupMenu1->actions())
        actual << act->text();
    EXPECT_EQ(actual, items);
    EXPECT_TRUE(panel->MenuItem_Line1->isSeparator());
}

TEST_F(EditModeTest, PressOnTheBackgroundClearsAndHides_RightReleaseOpensThePasteMenu)
{
    auto *e = add({10, 10, 60, 30});
    click(e);
    const int propertyHidesBefore = propertyHides;
    const int channelHidesBefore = channelListHides;
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(panel->Marked().empty());
    EXPECT_GT(propertyHides, propertyHidesBefore);
    EXPECT_GT(channelListHides, channelHidesBefore);
    EXPECT_FALSE(panel->PopupMenu2->isVisible());

    QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_TRUE(panel->PopupMenu2->isVisible());
    panel->PopupMenu2->hide();
}

TEST_F(EditModeTest, AHundredAndFirstSelectionIsIgnored)
{
    for (int i = 0; i < TEditPanel::MaxMarked + 1; ++i) {
        auto *e = add({i, i, 10, 10});
        // MarkHandle adds to the selection without clearing it, so the loop asks for one mark more
        // than the limit.
        panel->MarkHandle(handle(e));
    }
    EXPECT_EQ(panel->Marked().size(), std::size_t(TEditPanel::MaxMarked));
    EXPECT_EQ(panel->Markers().size(), std::size_t(TEditPanel::MaxMarked));
}

TEST_F(EditModeTest, LeavingAndReenteringAlignsEveryHandleWithAFreshPicture)
{
    auto *e = add({10, 10, 60, 30});
    panel->SetEditMode(false);
    // Run mode moves and repaints the instrument behind the handle's back.
    e->setGeometry(150, 60, 80, 40);
    e->Frame->SetBrushColor(0x00FF00);
    // The geometry and the brush were changed directly on the widget and its frame, so the handles
    // are aligned before the layer is shown again.
    panel->AlignAllHandles();
    panel->SetEditMode(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(canvas->children().last(), panel);
    EXPECT_EQ(handle(e)->geometry(), QRect(150, 60, 80, 40));
    EXPECT_EQ(handle(e)->Picture().toImage().pixelColor(40, 20), QColor(0, 255, 0));
}

TEST_F(EditModeTest, CtrlCCopiesTheFirstMarked_CtrlVPastesEvenWithNothingMarked)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 10, 60, 30}, "b");
    // b is marked first although a was created first and is clicked last, so the copied name tells
    // which rule applies.
    click(b);
    click(a, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    panel->ClearMarks();
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"a", "b", "b"}));
    auto *copy = dynamic_cast<TQXElement *>(ElementList()[2]);
    // Duplicate() copies the saved values, position included, and then sets left and top to 0;
    // without that the copy would lie at (100, 10).
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    ASSERT_NE(handle(copy), nullptr);
    EXPECT_EQ(handle(copy)->geometry(), copy->geometry());
}

// --- who deletes the handle ---------------------------------------------------------------------

TEST_F(EditModeTest, InstrumentDeletedFirstTakesItsHandleAndMarkerAlong)
{
    auto *a = add({10, 10, 60, 30});
    auto *b = add({100, 10, 60, 30});
    click(a);
    click(b, Qt::ControlModifier);
    delete a;
    EXPECT_EQ(panel->Handles(), std::vector<TEditComp *>{handle(b)});
    EXPECT_EQ(panel->Marked(), std::vector<TEditComp *>{handle(b)});
    EXPECT_EQ(panel->Markers().size(), 1u);
}

TEST_F(EditModeTest, LayerDeletedFirstLeavesInstrumentsWithoutHandles)
{
    auto *a = add({10, 10, 60, 30});
    click(a);
    delete panel;
    // handle() goes through this pointer, so it must not be called from here on.
    panel = nullptr;
    EXPECT_FALSE(a->EditComp);
    a->SetLeft(20); // Changed and the marker hook must not reach the gone layer
    auto *b = add({0, 0, 10, 10});
    // With no layer left, the constructor still runs AttachEditHandle, but the instrument stays
    // without a handle.
    EXPECT_FALSE(b->EditComp);
    delete a;
}

TEST_F(EditModeTest, CanvasDeletedWithLayerAndInstrumentsInEitherOrder)
{
    // The canvas deletes its children in stacking order: once with the layer first, once last.
    for (bool layerFirst : {true, false}) {
        SCOPED_TRACE(layerFirst);
        // A host of its own can be deleted inside the loop while the fixture's canvas and layer
        // stay alive.
        auto *host = new QWidget(window);
        auto *layer = new TEditPanel(host);
        for (int i = 0; i < 3; ++i)
            new TTestInstrument(host);
        // lower() moves the layer to the front of the child list, so it is deleted before the
        // instruments; otherwise it stays last and goes after them.
        if (layerFirst)
            layer->lower();
        // One mark makes sure that a marker, too, exists when the host is deleted.
        layer->MarkHandle(layer->Handles().front());
        delete host;
        EXPECT_EQ(ElementList().Count(), 0);
    }
}

} // namespace
