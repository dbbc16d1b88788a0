/*
 * Checks the list of used channels: which rows it builds from the instruments' sources, where it
 * places them, and what a click or the mouse over a row does. show() compiles the instruments and
 * builds input and output rows anew; a click on a row marks the instruments of that channel and
 * direction in the edit layer, and a press on the canvas hides the list through a callback. The
 * fixture connects table, edit layer and protocol core by hand, while the last test takes the
 * wiring from the program's own start-up.
 */
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "../editing/edit_mode_support.h"
#include "app/channel_table.h"
#include "app/main_window.h"
#include "app/run_sheet.h"
#include "app/startup.h"
#include "core/protocol_core.h"

namespace {

// The edit fixture plus the channel area of the main window and a protocol core.
class ChannelTableTest : public EditFixture
{
protected:
    ProtocolCore m_core;
    QWidget *m_area = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    std::unique_ptr<ChannelTable> m_table;

    // Builds a channel area like the main window's, 400 wide, from which the row widths follow.
    // The two functions are the table's links: it asks for the protocol core when it needs it, and
    // the edit layer hides the list through the other.
    void SetUp() override
    {
        EditFixture::SetUp();
        m_area = new QWidget(m_window);
        m_area->setObjectName(QStringLiteral("PanelChannelArea"));
        m_area->setGeometry(500, 0, 400, 600);
        m_scrollBox = new QScrollArea(m_area);
        m_scrollBox->setWidgetResizable(true);
        m_scrollBox->setWidget(new QWidget);
        m_scrollBox->setGeometry(m_area->rect());
        m_area->hide();
        m_table = std::make_unique<ChannelTable>(m_area, m_scrollBox, m_panel);
        m_table->m_protocolCore = [this] { return &m_core; };
        m_panel->m_hideChannelList = [this] { m_table->hide(); };
    }

    // The table uses the area and the edit layer, which the base fixture takes down, so it goes
    // first.
    void TearDown() override
    {
        m_table.reset();
        EditFixture::TearDown();
    }

    // Kind 1 reads its source as a formula, 2 is a text input and 3 sends to the channel, so its
    // row appears among the outputs.
    TestInstrument *addInput(const std::string &source, int inputKind = 1)
    {
        auto *e = new TestInstrument(m_canvas, inputKind);
        e->m_source = source;
        e->m_name = source;
        return e;
    }

    static std::vector<int> channels(const ChannelRowList &list)
    {
        std::vector<int> result;
        for (const auto &row : list.items)
            result.push_back(row->m_channelNo);
        return result;
    }

    static std::vector<int> tops(const ChannelRowList &list)
    {
        std::vector<int> result;
        for (const auto &row : list.items)
            result.push_back(row->y());
        return result;
    }

    // The instruments behind the marked handles, in the order in which the layer lists them.
    std::vector<Instrument *> marked() const
    {
        std::vector<Instrument *> result;
        for (EditHandle *h : m_panel->marked())
            result.push_back(h->m_instrument);
        return result;
    }

    // A click on the row's label, which the row receives.
    static void clickRow(ChannelRow *row)
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    }

    // Sends the events straight to the row, so the result does not depend on where the real mouse
    // pointer is.
    static void hover(ChannelRow *row, bool enter)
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

// Pins the texts, sizes and colours of titles and rows.
TEST_F(ChannelTableTest, TitlesAndRowsAsTheyAreDrawn)
{
    EXPECT_EQ(m_table->m_inputTitle->m_titleLabel->text(),
              QStringLiteral("Verwendete Eingangskanäle"));
    EXPECT_EQ(m_table->m_outputTitle->m_titleLabel->text(),
              QStringLiteral("Verwendete Ausgangskanäle"));
    EXPECT_TRUE(m_table->m_inputTitle->m_titleLabel->font().bold());
    EXPECT_EQ(m_table->m_inputTitle->m_titleLabel->geometry(), QRect(10, 2, 350, 20));
    EXPECT_EQ(m_table->m_inputTitle->size(), QSize(400, 25));

    addInput("#3");
    m_table->show();
    ASSERT_EQ(m_table->m_inputSets.items.size(), 1u);
    ChannelRow *row = m_table->m_inputSets.items[0];
    EXPECT_EQ(row->size(), QSize(400, 25));
    EXPECT_EQ(row->m_numberLabel->text(), QStringLiteral("#3"));
    EXPECT_EQ(row->m_numberLabel->geometry(), QRect(10, 2, 150, 20));
    // Row and label share the mouse events: the label lets them through to the row.
    EXPECT_EQ(row->childAt(20, 10), nullptr);
    EXPECT_EQ(row->color(), 0xE0E0E0u);
    EXPECT_EQ(row->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(row->m_direction, 1);
}

// Channel 5 occurs in three sources and twice within one, and channel 13 is sent to by two
// instruments; both get a single row per direction.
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
    m_table->show();

    EXPECT_TRUE(m_area->isVisible());
    EXPECT_EQ(channels(m_table->m_inputSets), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(channels(m_table->m_outputSets), (std::vector<int>{2, 13}));
    EXPECT_EQ(m_table->m_inputTitle->y(), 0);
    // Below the title, 25 high, the rows follow 26 apart: 26, 52, 78.
    EXPECT_EQ(tops(m_table->m_inputSets), (std::vector<int>{26, 52, 78}));
    // The output title starts 2 below the last input row, at 78 + 25 + 2 = 105, and its rows at
    // 131 and 157.
    EXPECT_EQ(m_table->m_outputTitle->y(), 78 + 25 + 2);
    EXPECT_EQ(tops(m_table->m_outputSets), (std::vector<int>{78 + 25 + 28, 78 + 25 + 28 + 26}));
    for (const auto &row : m_table->m_outputSets.items)
        EXPECT_EQ(row->m_direction, 2);
}

TEST_F(ChannelTableTest, WithoutInputRowsTheOutputTitleFollowsTheInputTitle)
{
    addInput("#13", 3);
    m_table->show();
    EXPECT_TRUE(m_table->m_inputSets.items.empty());
    // With no input rows the position counts from the input title: 25 + 2 = 27, and the first
    // output row follows at 53.
    EXPECT_EQ(m_table->m_outputTitle->y(), 25 + 2);
    EXPECT_EQ(tops(m_table->m_outputSets), (std::vector<int>{25 + 28}));
}

TEST_F(ChannelTableTest, ShowRecompilesAndRebuildsTheRows)
{
    auto *e = addInput("#4");
    m_table->show();
    EXPECT_EQ(channels(m_table->m_inputSets), std::vector<int>{4});
    // A QPointer becomes null when its object is deleted, so it shows below that the old row was
    // really removed and not just taken off the list.
    QPointer<ChannelRow> oldRow = m_table->m_inputSets.items[0].data();

    e->m_source = "#9"; // changed in edit mode since the last compile
    m_table->show();
    EXPECT_EQ(channels(m_table->m_inputSets), std::vector<int>{9});
    EXPECT_TRUE(oldRow.isNull());
}

// Channel 13 is both sent to and read here, so it has a row in both lists, and a click must keep
// the two groups apart.
TEST_F(ChannelTableTest, ClickingARowSelectsTheInstrumentsOfThatChannelAndDirection)
{
    auto *a = addInput("#5+1");
    addInput("#1");
    auto *c = addInput("#5*#5");
    auto *button = addInput("#13", 3);
    auto *sender = addInput("#13", 3);
    auto *reader = addInput("#13"); // reads 13: an input user, not an output one
    m_table->show();

    // Only channel 13 is sent to, so it is the first output row; the reader of 13 must not be
    // marked.
    clickRow(m_table->m_outputSets.items[0]);
    EXPECT_EQ(marked(), (std::vector<Instrument *>{button, sender}));

    // The input rows are 1, 5 and 13, so index 1 is channel 5 and index 2, used below, is the
    // reader's 13.
    ChannelRow *five = m_table->m_inputSets.items[1];
    ASSERT_EQ(five->m_channelNo, 5);
    clickRow(five);
    EXPECT_EQ(marked(), (std::vector<Instrument *>{a, c}));
    EXPECT_EQ(m_table->m_selectedSet, five);
    EXPECT_EQ(five->color(), five->m_selectColor);
    // The row selected before lost its colour.
    EXPECT_EQ(m_table->m_outputSets.items[0]->color(), ChannelRow::NormalColor);

    clickRow(m_table->m_inputSets.items[2]);
    EXPECT_EQ(marked(), std::vector<Instrument *>{reader});
}

// The curve is a part of the chart with a source of its own. Its channel 8 gets a row, but the
// click marks the chart, which owningInstrument() finds from the curve; for the chart itself it
// returns the chart.
TEST_F(ChannelTableTest, ARowOfASubInstrumentSelectsTheChartThatContainsIt)
{
    auto *chart = addInput("#1");
    auto *curve = new Instrument(chart);
    curve->m_subInstrument = true;
    curve->m_inputKind = InputFormula;
    curve->m_source = "#8";
    m_table->show();
    ASSERT_EQ(channels(m_table->m_inputSets), (std::vector<int>{1, 8}));
    clickRow(m_table->m_inputSets.items[1]);
    EXPECT_EQ(marked(), std::vector<Instrument *>{chart});
    EXPECT_EQ(owningInstrument(curve), chart);
    EXPECT_EQ(owningInstrument(chart), chart);
}

// The selected row keeps its colour when the mouse enters and also when it leaves; resetting it to
// the normal colour on leaving would lose the mark.
TEST_F(ChannelTableTest, HoverLightsUpEveryRowButTheSelectedOne)
{
    addInput("#1");
    addInput("#2");
    m_table->show();
    ChannelRow *one = m_table->m_inputSets.items[0];
    ChannelRow *two = m_table->m_inputSets.items[1];

    hover(one, true);
    EXPECT_EQ(one->color(), one->m_hoverColor);
    hover(one, false);
    EXPECT_EQ(one->color(), ChannelRow::NormalColor);

    clickRow(two);
    hover(two, true);
    EXPECT_EQ(two->color(), two->m_selectColor);
    hover(two, false);
    EXPECT_EQ(two->color(), two->m_selectColor);
}

// Hiding also drops the selected row, so that no pointer to it is left when the next show() builds
// the rows anew.
TEST_F(ChannelTableTest, HiddenByTheEditModeAndForgetsTheSelection)
{
    auto *e = addInput("#1");
    m_table->show();
    clickRow(m_table->m_inputSets.items[0]);
    ASSERT_TRUE(m_table->m_selectedSet);

    // A press on the canvas background.
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_FALSE(m_area->isVisible());
    EXPECT_FALSE(m_table->m_selectedSet);

    // A click on an instrument.
    m_table->show();
    EXPECT_TRUE(m_area->isVisible());
    click(e);
    EXPECT_FALSE(m_area->isVisible());
}

// The start-up wires the list to the "Kanalliste" button and the edit layer; the layer and the
// instruments outlive the application objects and go with the window.
TEST(ChannelTableStartUp, ChannelListShowsTheListAndAPressOnTheCanvasHidesIt)
{
    auto form = std::make_unique<MainWindow>();
    auto objects = createApplicationObjects(*form);
    auto *e = new TestInstrument(runCanvas());
    e->setGeometry(10, 10, 60, 30);
    e->m_source = "#6";
    auto *layer = qobject_cast<EditLayer *>(form->m_runSheet->layer());
    ASSERT_NE(layer, nullptr);
    // The layer has a handle for the new instrument without any further call; the click on the row
    // below needs it to mark the instrument.
    ASSERT_NE(layer->handleOf(e), nullptr);
    EXPECT_TRUE(layer->m_editModeOn);

    form->m_channelListButton->click();
    EXPECT_FALSE(form->m_channelArea->isHidden());
    // The sample dashboard reads channels 5 and 7; the rows are sorted, so channel 6 is the middle.
    ASSERT_EQ(objects->m_channelTable->m_inputSets.items.size(), 3u);
    // Sorted 5, 6, 7, so index 1 is the channel of the instrument added above.
    QTest::mouseClick(objects->m_channelTable->m_inputSets.items[1], Qt::LeftButton, {},
                      QPoint(20, 10));
    EXPECT_EQ(layer->marked(), std::vector<EditHandle *>{layer->handleOf(e)});

    // A point outside the instrument, which ends at 70 x 40, so the press reaches the background:
    // it hides the list and clears the marks.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(form->m_channelArea->isHidden());
    EXPECT_TRUE(layer->marked().empty());

    // The channel table in these objects refers to widgets of the form, so they go first. The
    // instruments are deleted with the window and must have left the shared list by then.
    objects.reset();
    form.reset();
    EXPECT_EQ(instrumentList().count(), 0);
}

} // namespace
