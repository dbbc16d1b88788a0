// The capture panel and the replay port's page on the interface sheet, in the whole window.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/interface_sheet.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "core/compile_pass.h"
#include "ports/capture_format.h"
#include "ports/frame_capture.h"
#include "ports/replay_port.h"
#include "project/project_file.h"
#include "test_instruments.h"

namespace {

// Shows the whole main window with the interface sheet in front. The instrument belongs to the
// fixture, so that it is also released when a test stops early.
class CaptureReplaySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        m_sheet = m_form->findChild<InterfaceSheet *>();
        ASSERT_NE(m_sheet, nullptr);
        m_form->show();
        m_form->m_tabBar->setActive(4);
    }

    // The ports are disconnected first, while the instrument and the objects that their frames
    // reach still exist. The capture settings are shared by the process and would otherwise stay
    // switched on for the next test.
    void TearDown() override
    {
        m_form->m_protocolCore->disconnectPorts();
        CaptureSettings::instance().reset();
        m_instrument.reset();
        m_objects.reset();
        m_form.reset();
    }

    // The project as it would be saved, written to memory instead of a file.
    QString projectText()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        projectFile().saveProject(buffer);
        return QString::fromUtf8(buffer.data());
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    InterfaceSheet *m_sheet = nullptr;
    std::unique_ptr<RecordingInstrument> m_instrument;
    QTemporaryDir m_dir;
};

// Replays a recording from the port's page, pauses it, jumps back and plays on, with the capture
// switched on all the while; then checks what is saved with the project.
TEST_F(CaptureReplaySheetTest, ReplayPortPlaysFromItsPageWhileTheCaptureSendsNothing)
{
    const std::string path = m_dir.filePath("nacht.cap").toStdString();
    {
        // Fifty frames 10 ms apart, at 0 to 490 ms, carrying the values 0 to 49 on channel 1. A
        // value therefore tells which frame it came from.
        std::string text = captureHeaderLine(1797830591000);
        for (int i = 0; i < 50; ++i)
            appendCaptureLine(text, i * 10, 'R', "COM3", "#1F" + std::to_string(i) + ";");
        std::ofstream(path) << text;
    }
    // Reads channel 1 and keeps the values it gets, so the number of replayed frames can be
    // counted.
    m_instrument = std::make_unique<RecordingInstrument>(1, "#1");
    compileInstruments(*m_form->m_protocolCore);

    // Leaves the replay port added next as the only tile on the sheet.
    Port::removeAll();
    m_form->m_addReplayPortButton->click();
    ASSERT_EQ(m_sheet->tiles().size(), 1u);
    PortTile *tile = m_sheet->tiles()[0];
    EXPECT_EQ(tile->m_kind, 5);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(m_sheet->m_ribbon->currentWidget(), m_sheet->m_pageReplayPort);
    m_sheet->m_replayFileEdit->setText(QString::fromStdString(path));
    // Setting the text from code does not emit editingFinished, and setting the index does not
    // emit activated; the page takes the values on these signals, so they are emitted by hand.
    emit m_sheet->m_replayFileEdit->editingFinished();
    m_sheet->m_replaySpeedBox->setCurrentIndex(3);
    emit m_sheet->m_replaySpeedBox->activated(3);
    auto &port = static_cast<ReplayPort &>(*tile->m_port);
    EXPECT_EQ(port.getFileName(), path);
    // The fourth entry of the box is stored as speed 0, which the tile shows as "max.".
    EXPECT_EQ(port.getSpeed(), 0);
    EXPECT_EQ(tile->m_detailLabel->text(), QStringLiteral("nacht.cap | max. |"));

    // The capture switch: on, with a file in the project's folder, waiting for the connection.
    m_sheet->m_captureFileEdit->setText(m_dir.filePath("mit.cap.gz"));
    emit m_sheet->m_captureFileEdit->editingFinished();
    m_sheet->m_captureBox->click();
    EXPECT_TRUE(CaptureSettings::instance().getEnabled());
    EXPECT_EQ(m_sheet->m_captureStateLabel->text(), QStringLiteral("Beginnt beim Verbinden"));

    m_form->onConnectClicked();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->m_replayStateLabel->text(),
                              QStringLiteral("Ende des Mitschnitts"), 20000);
    // The last frame lies at 49 * 10 = 490 ms, and the slider's 1000 stands for the end.
    EXPECT_EQ(m_sheet->m_replayTimeLabel->text(), QStringLiteral("00:00:00,490 von 00:00:00,490"));
    EXPECT_EQ(m_sheet->m_replaySlider->value(), 1000);
    EXPECT_TRUE(m_sheet->m_replayClockLabel->text().startsWith(QStringLiteral("Aufgenommen: ")));
    EXPECT_EQ(m_instrument->m_values.size(), 50u);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_sheet->m_captureStateLabel->text().startsWith(QStringLiteral("Zeichnet auf")), 20000);

    // Pause and a jump from the page: back to the middle, and on.
    m_sheet->m_replayPauseButton->click();
    EXPECT_EQ(m_sheet->m_replayPauseButton->text(), QStringLiteral("Fortsetzen"));
    QTRY_COMPARE_WITH_TIMEOUT(port.phase(), ReplayPhase::Paused, 20000);
    // Half of the slider's range: 500 / 1000 * 490 ms = 245 ms. Setting the value alone is no
    // jump; that comes with the release signal.
    m_sheet->m_replaySlider->setValue(500);
    emit m_sheet->m_replaySlider->sliderReleased();
    QTRY_COMPARE_WITH_TIMEOUT(port.positionMs(), int64_t(245), 20000);
    m_sheet->m_replayPauseButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(port.phase(), ReplayPhase::Finished, 20000);
    // From 245 ms on, the frames at 250 to 490 ms are played, which are 25. The first has the
    // value 250 / 10 = 25 and lands behind the 50 values of the first run.
    EXPECT_EQ(m_instrument->m_values.size(), 50u + 25u);
    EXPECT_EQ(m_instrument->m_values[50], 25);

    m_form->m_protocolCore->send("#2F1;");
    m_form->m_protocolCore->disconnectPorts();
    // Neither the replayed frames nor the one just sent may count as captured.
    EXPECT_EQ(FrameCapture::instance().framesWritten(), 0u);

    // Both are saved with the project, and a new project has neither. The recording instrument
    // has no section of its own to be saved with.
    m_instrument.reset();
    const QString text = projectText();
    EXPECT_TRUE(text.contains(QStringLiteral("QXREPLAYPORT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("QXCAPTURE"))) << text.toStdString();
    m_objects->m_fileHandling->newProject();
    EXPECT_FALSE(CaptureSettings::instance().getEnabled());
    EXPECT_FALSE(projectText().contains(QStringLiteral("QXCAPTURE")));
}

} // namespace
