/*
 * Runs the whole application start-up on a main window that stays unshown and checks the dashboard
 * through the widgets' own members. Every test gets its own window and application objects from
 * the fixture. The tests look up instruments by their position among the canvas's children, so
 * creation order is part of what they rely on. Simulated frames go in through the window's receive
 * field and come out as texts and values on the instruments. The save test compares written
 * sections instead of pointers, because opening a project may replace the objects.
 */
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/run_sheet.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "core/protocol_core.h"
#include "editing/property_editor.h"
#include "instruments/analog_gauge.h"
#include "instruments/numeric_display.h"
#include "instruments/push_button.h"
#include "instruments/remote_label.h"
#include "instruments/send_blink.h"
#include "project/project_file.h"

namespace {

// The whole start-up on a window that is never shown.
class SampleDashboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window comes first, since createApplicationObjects() works on a reference to it.
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
    }

    void TearDown() override
    {
        // tickAll() belongs to no window, so blinks begun in one test are ticked here while their
        // instruments still exist.
        for (int i = 0; i < 6; ++i)
            SendBlink::tickAll();
        // deleteLater() only takes effect when its event is delivered, and no event loop runs
        // here. A null receiver means the pending deletions of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The instruments go with the canvas, before the objects they use.
        qDeleteAll(instruments());
        // The objects were built from the window, so they are released while it is still there.
        m_objects.reset();
        m_form.reset();
    }

    // Qt keeps children in the order they were added, as long as none is raised or lowered. The
    // tests use that: index 1 is the gauge and the last entry is the newest instrument. Only
    // direct children count, so an instrument nested in another widget would not shift the
    // indexes.
    std::vector<Instrument *> instruments() const
    {
        std::vector<Instrument *> all;
        for (Instrument *e :
             m_form->m_runSheet->m_canvas->findChildren<Instrument *>(Qt::FindDirectChildrenOnly))
            all.push_back(e);
        return all;
    }

    // The key press is sent straight to the field because an unshown window gives it no focus.
    // sendEvent() returns after the handling, so callers can check the instruments on the next
    // line.
    void receive(const QString &text)
    {
        m_form->m_simulateReceiveEdit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(m_form->m_simulateReceiveEdit, &press);
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
};

TEST_F(SampleDashboardTest, StartUpBuildsTheFiveSampleInstrumentsInEditMode)
{
    const struct
    {
        int32_t kind;
        QRect bounds;
        const char *source;
    } expected[] = {
        {KindPushButton, {50, 110, 100, 80}, "#13"},  {KindAnalogGauge, {50, 50, 100, 40}, "#5"},
        {KindNumericDisplay, {50, 0, 200, 50}, "#5"}, {KindRemoteLabel, {200, 50, 200, 40}, "#7"},
        {KindTextSender, {270, 5, 130, 40}, "#9"},
    };
    EXPECT_EQ(m_form->m_tabBar->m_activeIndex, 1);
    const std::vector<Instrument *> all = instruments();
    // An assertion, because the loop uses the same index for both lists.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->m_kind, expected[i].kind) << i;
        EXPECT_EQ(all[i]->geometry(), expected[i].bounds) << i;
        EXPECT_EQ(all[i]->m_source, expected[i].source) << i;
        // isVisible() would be false for everything in an unshown window; isHidden() tells the
        // instrument's own state.
        EXPECT_FALSE(all[i]->isHidden()) << i;
    }

    auto *gauge = dynamic_cast<AnalogGauge *>(all[1]);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->m_gauge->m_gaugeValue, 30.0);
    EXPECT_EQ(gauge->getSpacing(), 3);
    EXPECT_EQ(gauge->getSubSpacing(), 2);
    EXPECT_EQ(gauge->getThickness(), 3.0);
    // The inputs were stored without their notifications: no title was made.
    EXPECT_EQ(gauge->m_titleHeight, 0);

    // Every kind has its listing for the property panel.
    for (int32_t kind :
         {KindAnalogGauge, KindNumericDisplay, KindTimeChart, KindMultiTimeChart, KindRemoteLabel,
          KindTextSender, KindPushButton, KindLed, KindFileRecorder}) {
        const PropertyListing *listing = PropertyEditor::listingFor(kind);
        ASSERT_NE(listing, nullptr) << kind;
        EXPECT_FALSE(listing->m_entries.empty()) << kind;
    }
    // A selected instrument's listing shows inside the property area, not as a window of its
    // own (also when an earlier window took its listings with it).
    PropertyEditor::showFor(gauge);
    EXPECT_FALSE(m_form->m_propertyArea->isHidden());
    const PropertyListing *listing = PropertyEditor::listingFor(KindAnalogGauge);
    // Checked first because the following lines use the box. It has to exist once showFor() has
    // run.
    ASSERT_TRUE(listing->m_rowBox);
    EXPECT_FALSE(listing->m_rowBox->isWindow());
    EXPECT_TRUE(m_form->m_propertyArea->isAncestorOf(listing->m_rowBox));
    PropertyEditor::hidePanel();
    EXPECT_TRUE(m_form->m_propertyArea->isHidden());
}

// What a user sees is what the file holds: the start-up dashboard saved and opened again has the
// same sections, in the same order, and the push button the same caption.
TEST_F(SampleDashboardTest, ADashboardSavedAndOpenedAgainShowsTheSame)
{
    // Writes each instrument's section into a buffer of its own, then appends the captions of the
    // push buttons. The result is plain text, so it stays comparable after the instruments it came
    // from are gone.
    const auto snapshot = [this] {
        std::vector<std::string> sections;
        for (InstrumentCore *e : instrumentList()) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            ProjectFile file(sectionRegistry());
            file.openWrite(buffer);
            file.saveSet(*e->m_fileSet, *e);
            file.closeFile();
            // Read only after closeFile(), so that the text is complete.
            sections.push_back(buffer.data().toStdString());
        }
        for (Instrument *e : instruments())
            if (auto *button = dynamic_cast<PushButton *>(e))
                sections.push_back("caption " + button->m_button->text().toStdString());
        return sections;
    };
    const std::vector<std::string> before = snapshot();
    // Five sections and the caption of the one push button. Captions are added last, which is why
    // back() is the caption.
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before.back(), "caption Start");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("beispiel.pulx"));
    // saveProjectAgain() takes no path, so the name is put into the project file beforehand.
    projectFile().m_projectFileName = path.toStdString();
    m_objects->m_fileHandling->saveProjectAgain();
    m_objects->m_fileHandling->openProjectFile(path);

    // Instruments are collected anew here. If opening added to the old ones instead of replacing
    // them, there would be ten sections and two captions, and the comparison would fail.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SampleDashboardTest, PlusButtonsCreateOneInstrumentOfTheirKindAtTheOrigin)
{
    // The rows stand in the order of m_addButtons, since both are read with the same index k.
    const struct
    {
        int32_t kind;
        QSize size;
    } kinds[] = {
        {KindAnalogGauge, {200, 40}},  {KindNumericDisplay, {200, 50}},
        {KindTimeChart, {300, 200}},   {KindMultiTimeChart, {300, 200}},
        {KindRemoteLabel, {200, 50}},  {KindTextSender, {200, 50}},
        {KindPushButton, {100, 50}},   {KindLed, {50, 50}},
        {KindFileRecorder, {100, 40}}, {KindSetPoint, {200, 70}},
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        QPushButton *add = m_form->m_addButtons[k];
        // click() does nothing on a disabled button, so this failure is told apart from a missing
        // instrument.
        ASSERT_TRUE(add->isEnabled()) << add->objectName().toStdString();
        const std::size_t before = instruments().size();
        add->click();
        const std::vector<Instrument *> all = instruments();
        ASSERT_EQ(all.size(), before + 1) << k;
        // The newest child stands at the end. Earlier ones stay on the canvas, so the count grows
        // from 5 to 15 over the ten buttons.
        Instrument *made = all.back();
        EXPECT_EQ(made->m_kind, kinds[k].kind) << k;
        EXPECT_EQ(made->geometry(), QRect(QPoint(0, 0), kinds[k].size)) << k;
        EXPECT_FALSE(made->isHidden()) << k;
    }
}

TEST_F(SampleDashboardTest, SimulatedFramesReachTheSampleInstrumentsInRunMode)
{
    m_form->m_tabBar->setActive(0);
    const std::vector<Instrument *> all = instruments();
    ASSERT_EQ(all.size(), 5u);
    auto *gauge = dynamic_cast<AnalogGauge *>(all[1]);
    auto *display = dynamic_cast<NumericDisplay *>(all[2]);
    auto *label = dynamic_cast<RemoteLabel *>(all[3]);
    ASSERT_TRUE(gauge && display && label);
    EXPECT_EQ(label->m_textLabel->text(), QStringLiteral("leer"));

    // Gauge and display both have the source "#5", so one frame has to reach both.
    receive(QStringLiteral("#5F30;"));
    EXPECT_EQ(display->m_valueLabel->text(), QStringLiteral("30"));
    EXPECT_EQ(gauge->m_gauge->m_gaugeValue, 30.0);

    // The gauge already stands at 30 after the start-up, so only a different value proves that a
    // frame moves it.
    receive(QStringLiteral("#5F12;"));
    EXPECT_EQ(gauge->m_gauge->m_gaugeValue, 12.0);

    // The label listens to "#7" and shows the text between the S and the semicolon.
    receive(QStringLiteral("#7SHallo;"));
    EXPECT_EQ(label->m_textLabel->text(), QStringLiteral("Hallo"));
}

} // namespace
