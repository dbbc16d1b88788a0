/*
 * Builds the main form with its application objects, without showing it, and checks the sample
 * dashboard, the buttons that add instruments, and the way of a received frame to the instruments.
 * The fixture gives each test a new form and takes it down in a fixed order: running animations,
 * pending deletions, instruments, objects, form. Instruments are found by their position on the
 * canvas. Frames are entered as text in the simulation field and confirmed with Return.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/uInit.h"
#include "app/uMain.h"
#include "app/uRunSheet.h"
#include "app/uTabBar.h"
#include "core/uTerminal.h"
#include "editing/uPropertyEditor.h"
#include "instruments/uQXAnalogDisp.h"
#include "instruments/uQXNumericDisp.h"
#include "instruments/uQXRemoteLabel.h"
#include "instruments/uSendAnim.h"

namespace {

// The whole start-up on a window that is never shown.
class SampleDashboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateApplicationObjects() needs the finished form, so the form is made first.
        form = std::make_unique<TMainForm>();
        objects = CreateApplicationObjects(*form);
    }

    void TearDown() override
    {
        // The ticks come before the deletions below, while the instruments an animation may belong
        // to are alive.
        for (int i = 0; i < 6; ++i)
            TAnim::TickAll();
        // Carries out deletions asked for with deleteLater(), which would otherwise wait for an
        // event loop that these tests do not run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The instruments go with the canvas, before the objects they use.
        qDeleteAll(Instruments());
        objects.reset();
        form.reset();
    }

    // Returns the canvas's direct children in child order, which is the order of creation as long
    // as none is raised or lowered. Each call searches again, so a list taken before a click does
    // not contain the new instrument.
    std::vector<TQXElement *> Instruments() const
    {
        std::vector<TQXElement *> all;
        for (TQXElement *e :
             form->RunSheet->Canvas->findChildren<TQXElement *>(Qt::FindDirectChildrenOnly))
            all.push_back(e);
        return all;
    }

    // Acts like typing a frame and pressing Return. The event goes directly to the field, without
    // needing focus, and has been handled when the call returns.
    void Receive(const QString &text)
    {
        form->EditSimulateRecv->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(form->EditSimulateRecv, &press);
    }

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TAppObjects> objects;
};

TEST_F(SampleDashboardTest, StartUpBuildsTheFiveSampleInstrumentsInEditMode)
{
    const struct
    {
        int32_t kind;
        QRect bounds;
        const char *source;
    } expected[] = {
        {ekButton, {50, 110, 100, 80}, "#13"},   {ekAnalogDisp, {50, 50, 100, 40}, "#5"},
        {ekNumericDisp, {50, 0, 200, 50}, "#5"}, {ekRemoteLabel, {200, 50, 200, 40}, "#7"},
        {ekStringSend, {270, 5, 130, 40}, "#9"},
    };
    // Tab 1 is the edit mode; the run mode test below switches to tab 0.
    EXPECT_EQ(form->TabBar->ActiveIndex, 1);
    const std::vector<TQXElement *> all = Instruments();
    // Stops the test on a wrong count, because the loop would otherwise read past the end of the
    // table.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->Kind, expected[i].kind) << i;
        EXPECT_EQ(all[i]->geometry(), expected[i].bounds) << i;
        EXPECT_EQ(all[i]->Source, expected[i].source) << i;
        EXPECT_FALSE(all[i]->isHidden()) << i;
    }

    auto *gauge = dynamic_cast<TQXAnalogDisp *>(all[1]);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->Gauge->GaugeValue, 30.0);
    EXPECT_EQ(gauge->GetSpacing(), 3);
    EXPECT_EQ(gauge->GetSubSpacing(), 2);
    EXPECT_EQ(gauge->GetThickness(), 3.0);
    // The inputs were stored without their notifications: no title was made.
    EXPECT_EQ(gauge->TitleHeight, 0);

    // Every kind has its listing for the property panel.
    for (int32_t kind : {ekAnalogDisp, ekNumericDisp, ekTimeChart, ekMultiTimeChart, ekRemoteLabel,
                         ekStringSend, ekButton, ekLed, ekFileRec}) {
        const TEEListing *listing = TPropertyEditor::ListingFor(kind);
        ASSERT_NE(listing, nullptr) << kind;
        EXPECT_FALSE(listing->Entries.empty()) << kind;
    }
    // A selected instrument's listing shows inside the property area, not as a window of its
    // own (also when an earlier window took its listings with it).
    TPropertyEditor::ShowFor(gauge);
    EXPECT_FALSE(form->PanelProperties->isHidden());
    const TEEListing *listing = TPropertyEditor::ListingFor(ekAnalogDisp);
    // The box is used in the next two checks, so a null one has to end the test here.
    ASSERT_TRUE(listing->RowBox);
    // A widget without a parent would be a window, so this catches a box that was not put into the
    // panel.
    EXPECT_FALSE(listing->RowBox->isWindow());
    EXPECT_TRUE(form->PanelProperties->isAncestorOf(listing->RowBox));
    TPropertyEditor::HidePanel();
    EXPECT_TRUE(form->PanelProperties->isHidden());
}

TEST_F(SampleDashboardTest, PlusButtonsCreateOneInstrumentOfTheirKindAtTheOrigin)
{
    // Row k belongs to AddButtons[k], so a change in the order of the buttons needs the same
    // change here.
    const struct
    {
        int32_t kind;
        QSize size;
    } kinds[] = {
        {ekAnalogDisp, {200, 40}},      {ekNumericDisp, {200, 50}}, {ekTimeChart, {300, 200}},
        {ekMultiTimeChart, {300, 200}}, {ekRemoteLabel, {200, 50}}, {ekStringSend, {200, 50}},
        {ekButton, {100, 50}},          {ekLed, {50, 50}},          {ekFileRec, {100, 40}},
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        QPushButton *add = form->AddButtons[k];
        ASSERT_TRUE(add->isEnabled()) << add->objectName().toStdString();
        // Counted anew in each round, because the instruments made before stay: 5 at first, 14
        // after the nine buttons.
        const std::size_t before = Instruments().size();
        add->click();
        const std::vector<TQXElement *> all = Instruments();
        ASSERT_EQ(all.size(), before + 1) << k;
        TQXElement *made = all.back();
        EXPECT_EQ(made->Kind, kinds[k].kind) << k;
        // All new instruments land on the same spot, one over the other; only the size depends on
        // the kind.
        EXPECT_EQ(made->geometry(), QRect(QPoint(0, 0), kinds[k].size)) << k;
        EXPECT_FALSE(made->isHidden()) << k;
    }
}

TEST_F(SampleDashboardTest, SimulatedFramesReachTheSampleInstrumentsInRunMode)
{
    form->TabBar->SetActive(0);
    const std::vector<TQXElement *> all = Instruments();
    ASSERT_EQ(all.size(), 5u);
    auto *gauge = dynamic_cast<TQXAnalogDisp *>(all[1]);
    auto *display = dynamic_cast<TQXNumericDisp *>(all[2]);
    auto *label = dynamic_cast<TQXRemoteLabel *>(all[3]);
    // One of these is null if the sample instruments change their order, so the casts also guard
    // the indexes 1 to 3.
    ASSERT_TRUE(gauge && display && label);
    EXPECT_EQ(label->TextLabel->text(), QStringLiteral("leer"));

    // The one frame serves two instruments, as display and gauge share the source "#5".
    Receive(QStringLiteral("#5F30;"));
    EXPECT_EQ(display->ValueLabel->text(), QStringLiteral("30"));
    EXPECT_EQ(gauge->Gauge->GaugeValue, 30.0);

    // The start-up value of the gauge is 30 as well, so the check above passes even without a
    // frame. 12 shows that the frame arrived.
    Receive(QStringLiteral("#5F12;"));
    EXPECT_EQ(gauge->Gauge->GaugeValue, 12.0);

    Receive(QStringLiteral("#7SHallo;"));
    EXPECT_EQ(label->TextLabel->text(), QStringLiteral("Hallo"));
}

} // namespace
