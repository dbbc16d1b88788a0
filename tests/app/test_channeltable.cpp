/*
 * Puts instruments with channel sources on a canvas, calls Show(), and checks the channel list
 * that results: which rows appear, where they sit, and what they do when clicked or hovered.
 * Show() compiles the sources and rebuilds the rows, so every test adds or changes its instruments
 * first and looks at the rows afterwards. A click on a row travels from the table to the edit
 * panel, whose marks are read back as elements; a press on the canvas travels the other way and
 * hides the list. The last test drives the same path through the real main window and its start-up
 * wiring.
 */
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "../editing/test_editmode_support.h"
#include "app/uChannelTable.h"
#include "app/uInit.h"
#include "app/uMain.h"
#include "app/uRunSheet.h"
#include "core/uTerminal.h"

namespace {

// The edit fixture plus the channel area of the main window and a protocol core.
class ChannelTableTest : public EditFixture
{
protected:
    TTerminal terminal;
    QWidget *area = nullptr;
    QScrollArea *scrollBox = nullptr;
    std::unique_ptr<TChannelTable> table;

    // The base fixture goes first because window, panel and canvas, used from here on, come from
    // it.
    void SetUp() override
    {
        EditFixture::SetUp();
        area = new QWidget(window);
        area->setObjectName(QStringLiteral("PanelChannelArea"));
        area->setGeometry(500, 0, 400, 600);
        scrollBox = new QScrollArea(area);
        scrollBox->setWidgetResizable(true);
        scrollBox->setWidget(new QWidget);
        scrollBox->setGeometry(area->rect());
        // Starts hidden, so a visible area later proves that Show() revealed it.
        area->hide();
        table = std::make_unique<TChannelTable>(area, scrollBox, panel);
        table->Terminal = [this] { return &terminal; };
        panel->HideChannelList = [this] { table->Hide(); };
    }

    void TearDown() override
    {
        // The table was given the area, the scroll box and the panel, so it goes before the base
        // fixture takes its part down.
        table.reset();
        EditFixture::TearDown();
    }

    // The kind decides the list: kinds 1 and 2 lead to input rows, kind 3 to output rows. Nothing
    // is compiled here; a source has no effect on the rows until the next Show().
    TTestInstrument *addInput(const std::string &source, int inputKind = 1)
    {
        auto *e = new TTestInstrument(canvas, inputKind);
        e->Source = source;
        e->Denom = source;
        return e;
    }

    // Keeps the order of the list, so one comparison checks sorting and duplicates together.
    static std::vector<int> channels(const TChSetList &list)
    {
        std::vector<int> result;
        for (const auto &row : list.Items)
            result.push_back(row->ChannelNo);
        return result;
    }

    static std::vector<int> tops(const TChSetList &list)
    {
        std::vector<int> result;
        for (const auto &row : list.Items)
            result.push_back(row->y());
        return result;
    }

    // The panel marks edit handles, not instruments; each handle is mapped back to its element, in
    // the order of marking.
    std::vector<TQXElement *> marked() const
    {
        std::vector<TQXElement *> result;
        for (TEditComp *h : panel->Marked())
            result.push_back(h->Element);
        return result;
    }

    // A click on the row's label, which the row receives.
    static void clickRow(TChannelSet *row)
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    }

    // The events are sent directly and handled before this returns, so the colour can be checked
    // at once and the real mouse pointer plays no part.
    static void hover(TChannelSet *row, bool enter)
    {
        if (enter) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(row, &e);
        } else {
            QEvent e(QEvent::Leave);
            QCoreApplication::sendEvent(row, &e);
        }
    }
};

TEST_F(ChannelTableTest, TitlesAndRowsAsTheyAreDrawn)
{
    EXPECT_EQ(table->InputTitle->TitleLabel->text(), QStringLiteral("Verwendete Eingangskanäle"));
    EXPECT_EQ(table->OutputTitle->TitleLabel->text(), QStringLiteral("Verwendete Ausgangskanäle"));
    EXPECT_TRUE(table->InputTitle->TitleLabel->font().bold());
    EXPECT_EQ(table->InputTitle->TitleLabel->geometry(), QRect(10, 2, 350, 20));
    EXPECT_EQ(table->InputTitle->size(), QSize(400, 25));

    addInput("#3");
    table->Show();
    ASSERT_EQ(table->InputSets.Items.size(), 1u);
    TChannelSet *row = table->InputSets.Items[0];
    EXPECT_EQ(row->size(), QSize(400, 25));
    EXPECT_EQ(row->NumberLabel->text(), QStringLiteral("#3"));
    EXPECT_EQ(row->NumberLabel->geometry(), QRect(10, 2, 150, 20));
    // Row and label share the mouse events: the label lets them through to the row.
    EXPECT_EQ(row->childAt(20, 10), nullptr);
    // All three bytes are equal, so this fixes the grey but says nothing about the byte order of
    // Color().
    EXPECT_EQ(row->Color(), 0xE0E0E0u);
    EXPECT_EQ(row->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(row->Direction, 1);
}

TEST_F(ChannelTableTest, InputRowsAreSortedAndUniqueAndTheOutputRowsFollow)
{
    addInput("#5+1");
    addInput("#1+#5");
    addInput("#5*#5");
    addInput("#13", 3);
    addInput("#13", 3);
    addInput("#2", 3);
    addInput("#abc", 3); // does not compile: listed nowhere
    addInput("#7", 2);   // a text input reads its channel
    table->Show();

    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(channels(table->InputSets), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(channels(table->OutputSets), (std::vector<int>{2, 13}));
    EXPECT_EQ(table->InputTitle->y(), 0);
    // Rows are 25 high and start every 26 pixels, which leaves a gap of one; the first one follows
    // the title, also 25 high.
    EXPECT_EQ(tops(table->InputSets), (std::vector<int>{26, 52, 78}));
    // The last input row ends at 78 + 25 = 103, so the output title starts at 105 and its rows at
    // 131 and 157.
    EXPECT_EQ(table->OutputTitle->y(), 78 + 25 + 2);
    EXPECT_EQ(tops(table->OutputSets), (std::vector<int>{78 + 25 + 28, 78 + 25 + 28 + 26}));
    for (const auto &row : table->OutputSets.Items)
        EXPECT_EQ(row->Direction, 2);
}

TEST_F(ChannelTableTest, WithoutInputRowsTheOutputTitleFollowsTheInputTitle)
{
    addInput("#13", 3);
    table->Show();
    EXPECT_TRUE(table->InputSets.Items.empty());
    EXPECT_EQ(table->OutputTitle->y(), 25 + 2);
    EXPECT_EQ(tops(table->OutputSets), (std::vector<int>{25 + 28}));
}

TEST_F(ChannelTableTest, ShowRecompilesAndRebuildsTheRows)
{
    auto *e = addInput("#4");
    table->Show();
    EXPECT_EQ(channels(table->InputSets), std::vector<int>{4});
    // A QPointer turns null when its object is destroyed. Row pointers taken before a Show() must
    // therefore not be used after it.
    QPointer<TChannelSet> oldRow = table->InputSets.Items[0].data();

    e->Source = "#9"; // changed in edit mode since the last compile
    table->Show();
    EXPECT_EQ(channels(table->InputSets), std::vector<int>{9});
    EXPECT_TRUE(oldRow.isNull());
}

TEST_F(ChannelTableTest, ClickingARowSelectsTheInstrumentsOfThatChannelAndDirection)
{
    auto *a = addInput("#5+1");
    addInput("#1");
    auto *c = addInput("#5*#5");
    auto *button = addInput("#13", 3);
    auto *sender = addInput("#13", 3);
    auto *reader = addInput("#13"); // reads 13: an input user, not an output one
    table->Show();

    // Channel 13 has a row in both lists; this one must leave out the reader although the number
    // is the same.
    clickRow(table->OutputSets.Items[0]);
    EXPECT_EQ(marked(), (std::vector<TQXElement *>{button, sender}));

    // The input rows are 1, 5 and 13, so index 1 is channel 5.
    TChannelSet *five = table->InputSets.Items[1];
    ASSERT_EQ(five->ChannelNo, 5);
    clickRow(five);
    // The new marks replace those of the output row, and the instrument that reads channel 5 twice
    // is marked once.
    EXPECT_EQ(marked(), (std::vector<TQXElement *>{a, c}));
    EXPECT_EQ(table->SelectedSet, five);
    EXPECT_EQ(five->Color(), five->SelectColor);
    // The row selected before lost its colour.
    EXPECT_EQ(table->OutputSets.Items[0]->Color(), TChannelSet::NormalColor);

    clickRow(table->InputSets.Items[2]);
    EXPECT_EQ(marked(), std::vector<TQXElement *>{reader});
}

TEST_F(ChannelTableTest, ARowOfASubElementSelectsTheChartThatContainsIt)
{
    auto *chart = addInput("#1");
    auto *curve = new TQXElement(chart);
    // The curve is a child of the chart and has no mark of its own: its channel 8 gets a row, but
    // a click there must end at the chart.
    curve->SubElement = true;
    curve->InputKind = 1;
    curve->Source = "#8";
    table->Show();
    ASSERT_EQ(channels(table->InputSets), (std::vector<int>{1, 8}));
    clickRow(table->InputSets.Items[1]);
    EXPECT_EQ(marked(), std::vector<TQXElement *>{chart});
    EXPECT_EQ(OwningInstrument(curve), chart);
    EXPECT_EQ(OwningInstrument(chart), chart);
}

TEST_F(ChannelTableTest, HoverLightsUpEveryRowButTheSelectedOne)
{
    addInput("#1");
    addInput("#2");
    table->Show();
    TChannelSet *one = table->InputSets.Items[0];
    TChannelSet *two = table->InputSets.Items[1];

    hover(one, true);
    EXPECT_EQ(one->Color(), one->HoverColor);
    hover(one, false);
    EXPECT_EQ(one->Color(), TChannelSet::NormalColor);

    // From here on the selection colour outranks hovering, and leaving the row must not reset it
    // to normal.
    clickRow(two);
    hover(two, true);
    EXPECT_EQ(two->Color(), two->SelectColor);
    hover(two, false);
    EXPECT_EQ(two->Color(), two->SelectColor);
}

TEST_F(ChannelTableTest, HiddenByTheEditModeAndForgetsTheSelection)
{
    auto *e = addInput("#1");
    table->Show();
    clickRow(table->InputSets.Items[0]);
    ASSERT_TRUE(table->SelectedSet);

    // A press on the canvas background.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_FALSE(area->isVisible());
    // Hiding also drops the selected row, which the next Show() would destroy.
    EXPECT_FALSE(table->SelectedSet);

    // A click on an instrument.
    table->Show();
    EXPECT_TRUE(area->isVisible());
    click(e);
    EXPECT_FALSE(area->isVisible());
}

// The start-up wires the list to the "Kanalliste" button and the edit layer; the layer and the
// instruments outlive the application objects and go with the window.
TEST(ChannelTableStartUp, KanallisteShowsTheListAndAPressOnTheCanvasHidesIt)
{
    auto form = std::make_unique<TMainForm>();
    auto objects = CreateApplicationObjects(*form);
    auto *e = new TTestInstrument(RunCanvas());
    e->setGeometry(10, 10, 60, 30);
    e->Source = "#6";
    auto *layer = qobject_cast<TEditPanel *>(form->RunSheet->Layer());
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->HandleOf(e), nullptr);
    EXPECT_TRUE(layer->EditModeOn);

    form->Button6->click();
    // isHidden() looks at the widget's own flag, while isVisible() would also need the main window
    // to be on screen.
    EXPECT_FALSE(form->PanelChannelArea->isHidden());
    // The sample dashboard reads channels 5 and 7; the rows are sorted, so channel 6 is the middle.
    ASSERT_EQ(objects->ChannelTable->InputSets.Items.size(), 3u);
    QTest::mouseClick(objects->ChannelTable->InputSets.Items[1], Qt::LeftButton, {},
                      QPoint(20, 10));
    EXPECT_EQ(layer->Marked(), std::vector<TEditComp *>{layer->HandleOf(e)});

    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(form->PanelChannelArea->isHidden());
    EXPECT_TRUE(layer->Marked().empty());

    // The application objects go before the form they were created for. The count of zero then
    // shows that the instruments left the shared element list together with the window.
    objects.reset();
    form.reset();
    EXPECT_EQ(ElementList().Count(), 0);
}

} // namespace
