// The alarms as the user meets them: the sheet "Alarme" with its list, the count in the status on
// every sheet, the dialog that edits them, the log beside the project and the desktop notice.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "../ports/port_test_support.h"
#include "app/alarm_center.h"
#include "app/alarm_dialog.h"
#include "app/alarm_sheet.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "core/alarm_set.h"
#include "instruments/send_blink.h"
#include "project/project_file.h"

namespace {

// Index of the sheet "Alarme" in the tab bar.
constexpr int AlarmsTab = 5;

// Builds the whole main window with its application objects for a test and reaches the alarm
// centre and the alarm sheet through it. Sounds are only counted and desktop notices lead nowhere,
// so a test needs neither a sound device nor a notification service.
class AlarmSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        m_center = m_form->m_alarmCenter;
        ASSERT_NE(m_center, nullptr);
        // Counts instead of playing, so that a test can tell which changes make a sound.
        m_center->m_sound = [this] { ++m_sounds; };
        // A connection that was never made: notices go nowhere.
        m_center->m_notifier =
            std::make_unique<DesktopNotifier>(QDBusConnection(QStringLiteral("keiner")));
        m_sheet = m_form->m_alarmSheet;
        ASSERT_NE(m_sheet, nullptr);
    }

    // The alarm set and the project file are shared by the tests in this process, so both are
    // cleared here; otherwise alarms or a project name would reach the next test. The application
    // objects were made for the form and go before it.
    void TearDown() override
    {
        // The receive blinks end and their bars go with the deferred deletes.
        for (int i = 0; i < 6; ++i)
            SendBlink::tickAll();
        // Deferred deletes are normally carried out by the event loop, which does not run here, so
        // they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        projectFile().m_projectFileName.clear();
        m_objects.reset();
        m_form.reset();
        alarmSet().clear();
    }

    // Adds to the shared alarm set, from which the alarm centre takes its alarms. The setter takes
    // the class as a number, hence the cast.
    Alarm &addAlarm(const std::string &message, const std::string &condition,
                    AlarmClass alarmClass = AlarmClass::Alarm)
    {
        Alarm &a = alarmSet().add();
        a.setMessage(message);
        a.setCondition(condition);
        a.setAlarmClass(static_cast<int32_t>(alarmClass));
        return a;
    }

    // Typed into the simulated receive, as the user would.
    void receive(const QString &frame)
    {
        m_form->m_simulateReceiveEdit->setText(frame);
        m_form->onSimulateReceiveClicked();
    }

    // The text as the table view would show it, read through the model's display role.
    QString cell(int row, int column) const
    {
        return m_sheet->m_model->index(row, column).data().toString();
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    AlarmCenter *m_center = nullptr;
    AlarmSheet *m_sheet = nullptr;
    int m_sounds = 0;
};

// Follows two alarms through coming, going, coming again and being acknowledged, and compares the
// list, the status text, the sounds and the log at the end. The steps build on each other, so
// their order matters for the row numbers and for the expected log.
TEST_F(AlarmSheetTest, ListAndStatusCountFollowCameWentAndAcknowledged)
{
    QTemporaryDir dir;
    // The project's name decides where the log goes: anlage.pulx gives anlage_alarme.csv in the
    // same folder. It has to be set before the first alarm comes.
    projectFile().m_projectFileName = dir.filePath(QStringLiteral("anlage.pulx")).toStdString();
    addAlarm("Druck zu hoch", "#1 > 80");
    addAlarm("Tank überfüllt", "#2 > 100", AlarmClass::Warning);
    m_form->m_tabBar->setActive(AlarmsTab);
    ASSERT_FALSE(m_sheet->isHidden());

    // Puts 90 on channel 1, which meets #1 > 80; channel 2 has not met its condition yet, so there
    // is one line.
    receive(QStringLiteral("#1F90;"));
    ASSERT_EQ(m_sheet->m_model->rowCount(), 1);
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnState), QStringLiteral("aktiv"));
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnMessage), QStringLiteral("Druck zu hoch"));
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnAcknowledged), QStringLiteral("nein"));
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Getrennt – 1 Alarm unquittiert"));

    // 150 > 100 brings the warning, then 70 ends the first alarm. Nothing is acknowledged yet, so
    // both lines remain and the status counts two.
    receive(QStringLiteral("#2F150;"));
    receive(QStringLiteral("#1F70;"));
    ASSERT_EQ(m_sheet->m_model->rowCount(), 2);
    // Newest first; the one that went stays until acknowledged.
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnClass), QStringLiteral("Warnung"));
    EXPECT_EQ(cell(1, AlarmTableModel::ColumnState), QStringLiteral("gegangen"));
    EXPECT_FALSE(cell(1, AlarmTableModel::ColumnWent).isEmpty());
    // One sound for each of the two alarms that came; the going made none.
    EXPECT_EQ(m_sounds, 2);
    // On every sheet.
    for (int tab : {0, 2, 3, 4, 1}) {
        m_form->m_tabBar->setActive(tab);
        EXPECT_TRUE(m_form->m_statusCaption.endsWith(QStringLiteral(" – 2 Alarme unquittiert")))
            << tab << ": " << m_form->m_statusCaption.toStdString();
    }
    m_form->m_tabBar->setActive(AlarmsTab);

    // Flapping while listed counts on its line.
    receive(QStringLiteral("#1F81;"));
    // 81 came and 79 went again: the line's count rises from 1 to 2 and it moves above the
    // warning, but no line is added and no sound is made.
    receive(QStringLiteral("#1F79;"));
    ASSERT_EQ(m_sheet->m_model->rowCount(), 2);
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnMessage), QStringLiteral("Druck zu hoch"));
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnOccurrences), QStringLiteral("2"));
    EXPECT_EQ(m_sounds, 2);

    // "Quittieren" takes the selected line; gone and acknowledged, it leaves the list.
    m_sheet->m_table->setCurrentIndex(m_sheet->m_model->index(0, 0));
    m_sheet->m_acknowledgeButton->click();
    ASSERT_EQ(m_sheet->m_model->rowCount(), 1);
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnMessage), QStringLiteral("Tank überfüllt"));
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Getrennt – 1 Alarm unquittiert"));

    m_sheet->m_acknowledgeAllButton->click();
    // The warning is still active, as channel 2 holds 150, so acknowledging it only changes its
    // column and the status; the line leaves when 50 arrives below.
    ASSERT_EQ(m_sheet->m_model->rowCount(), 1);
    EXPECT_EQ(cell(0, AlarmTableModel::ColumnAcknowledged), QStringLiteral("ja"));
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Getrennt"));
    receive(QStringLiteral("#2F50;"));
    EXPECT_EQ(m_sheet->m_model->rowCount(), 0);

    // Every change went to the log beside the project.
    QFile log(dir.filePath(QStringLiteral("anlage_alarme.csv")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList events;
    // The event is the third field. The empty piece after the last line break has no semicolons
    // and is passed over by the count.
    for (const QByteArray &line : log.readAll().split('\n'))
        if (line.count(';') >= 5)
            events << QString::fromUtf8(line.split(';')[2]);
    // In order: pressure comes, tank comes, pressure goes, comes and goes again, pressure is
    // acknowledged, tank is acknowledged, tank goes.
    EXPECT_EQ(events.join(QLatin1Char(' ')),
              QStringLiteral("kommt kommt geht kommt geht quittiert quittiert geht"));
}

// Sets up two active alarms, the older acknowledged and the newer not, and watches their
// background colours over time.
TEST_F(AlarmSheetTest, OnlyActiveUnacknowledgedLinesFlash)
{
    addAlarm("Druck zu hoch", "#1 > 80");
    addAlarm("Tür offen", "#2 == 1");
    m_form->m_tabBar->setActive(AlarmsTab);
    // The door alarm comes first and is acknowledged while active, so it stays listed. The
    // pressure alarm comes later and takes row 0, which moves the door to row 1.
    receive(QStringLiteral("#2F1;"));
    m_sheet->m_table->setCurrentIndex(m_sheet->m_model->index(0, 0));
    m_sheet->m_acknowledgeButton->click();
    receive(QStringLiteral("#1F90;"));
    ASSERT_EQ(m_sheet->m_model->rowCount(), 2);

    const auto background = [this](int row) {
        return m_sheet->m_model->index(row, 0).data(Qt::BackgroundRole);
    };
    // Which of the two flash colours is showing now is not known, so the test takes the current
    // one and waits for a change away from it and back.
    const QVariant flashingFirst = background(0);
    const QVariant steady = background(1);
    EXPECT_TRUE(waitFor([&] { return background(0) != flashingFirst; }));
    // Read while row 0 shows its other colour; a flash that painted all rows would be caught here.
    EXPECT_EQ(background(1), steady);
    EXPECT_TRUE(waitFor([&] { return background(0) == flashingFirst; }));

    m_sheet->m_acknowledgeAllButton->click();
    // With nothing left to flash the timer stops, and the row has to rest in this colour instead
    // of staying in the other one.
    EXPECT_FALSE(m_sheet->m_flashTimer.isActive());
    EXPECT_EQ(background(0), flashingFirst);
}

// Edits the alarms in the dialog with one good and one broken condition, accepts, and checks what
// arrives in the alarm set.
TEST_F(AlarmSheetTest, DialogMarksAConditionThatDoesNotCompileAndTakesTheTable)
{
    addAlarm("Druck zu hoch", "#1 > 80");
    m_form->m_tabBar->setActive(AlarmsTab);
    m_form->m_editAlarmsButton->click();
    auto *dialog = m_form->findChild<AlarmDialog *>(QStringLiteral("AlarmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // A second click brings the open dialog forward instead of a second one.
    m_form->m_editAlarmsButton->click();
    EXPECT_EQ(m_form->findChildren<AlarmDialog *>().size(), 1);
    QTableWidget *table = dialog->m_table;
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, AlarmDialog::ColumnCheck)->text(), QStringLiteral("OK"));

    dialog->m_addButton->click();
    ASSERT_EQ(table->rowCount(), 2);
    table->item(1, AlarmDialog::ColumnMessage)->setText(QStringLiteral("Kaputt"));
    // The opening bracket is never closed. The check column and the tool tip show the compiler's
    // message straight away, before the dialog is accepted.
    table->item(1, AlarmDialog::ColumnCondition)->setText(QStringLiteral("(#3 > 2"));
    // The delay is typed with a decimal comma and arrives as 1.5.
    table->item(1, AlarmDialog::ColumnDelay)->setText(QStringLiteral("1,5"));
    EXPECT_EQ(table->item(1, AlarmDialog::ColumnCheck)->text(),
              QStringLiteral("Closing bracket expected"));
    EXPECT_EQ(table->item(1, AlarmDialog::ColumnCondition)->toolTip(),
              QStringLiteral("Closing bracket expected"));
    dialog->m_soundBox->setChecked(false);
    // Taken before accepting, to show that an alarm that was already there keeps its id instead of
    // being made anew.
    const int keptId = alarmSet()[0].id();
    dialog->accept();

    ASSERT_EQ(alarmSet().count(), 2);
    EXPECT_EQ(alarmSet()[0].id(), keptId);
    EXPECT_FALSE(alarmSet().getSoundEnabled());
    const Alarm &broken = alarmSet()[1];
    EXPECT_EQ(broken.getMessage(), "Kaputt");
    EXPECT_DOUBLE_EQ(broken.getDelay(), 1.5);
    // A condition that does not compile does not keep the alarm out of the set; it is stored with
    // its message.
    EXPECT_FALSE(broken.compiled());
    EXPECT_EQ(broken.compileMessage(), "Closing bracket expected");
    // 5 would meet #3 > 2 if the condition had compiled; a broken alarm must never come.
    receive(QStringLiteral("#3F5;"));
    EXPECT_EQ(m_sheet->m_model->rowCount(), 0);
}

// A notification service on a bus of the test's own.
class NotificationListener : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry per notice, as application name, summary and body joined by a bar.
    QStringList m_received;

public slots:
    // Called over the bus. Qt derives the D-Bus signature from the parameter types, so the unused
    // ones must stay for a caller's message to match. The returned id is the number of notices so
    // far, so the first is 1.
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        Q_UNUSED(hints)
        Q_UNUSED(timeout)
        m_received << appName + QLatin1Char('|') + summary + QLatin1Char('|') + body;
        return static_cast<uint>(m_received.size());
    }
};

// Runs a private bus with the listener as its notification service, so the user's own session sees
// nothing of the test. It is skipped where dbus-daemon is not installed.
TEST_F(AlarmSheetTest, DesktopNoticeArrivesAtTheNotificationServiceWhenSwitchedOn)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon fehlt";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted(10000));
    // A failed ASSERT returns from the test at once; the guard ends the daemon on that path too.
    // It is declared after the process, so it runs before the process object goes.
    const auto stopBus = qScopeGuard([&bus] {
        bus.terminate();
        bus.waitForFinished(10000);
    });
    QByteArray address;
    // The address may arrive in pieces, so the output is collected until its line break is there.
    ASSERT_TRUE(waitFor([&] { return (address += bus.readAllStandardOutput()).contains('\n'); }));
    address = address.trimmed();
    {
        // Service and client use two connections with different names, so the notice really
        // travels over the bus. The block makes the service's connection object and the listener
        // go before the names are disconnected below.
        QDBusConnection service =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("dienst"));
        ASSERT_TRUE(service.isConnected());
        NotificationListener listener;
        // The object is registered before the service name, so whoever finds the name also finds
        // the object.
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &listener, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // Replaces the notifier without a connection from SetUp.
        m_center->m_notifier = std::make_unique<DesktopNotifier>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("pultaro")));

        addAlarm("Druck zu hoch", "#1 > 80");
        addAlarm("Tank überfüllt", "#2 > 100", AlarmClass::Warning);
        m_form->m_tabBar->setActive(AlarmsTab);
        receive(QStringLiteral("#1F90;"));
        EXPECT_TRUE(waitFor([&] { return !listener.m_received.isEmpty(); }));
        EXPECT_EQ(listener.m_received.join(QLatin1Char('/')),
                  QStringLiteral("Pultaro|Alarm|Druck zu hoch"));

        // Switched off for the project: the next alarm stays on the sheet.
        alarmSet().setDesktopNoticeEnabled(false);
        receive(QStringLiteral("#2F150;"));
        alarmSet().setDesktopNoticeEnabled(true);
        // The warning goes and is acknowledged, which takes it off the list. Only then is 120 a
        // new alarm with a line of its own instead of another occurrence on the old line.
        receive(QStringLiteral("#2F50;"));
        m_sheet->m_table->setCurrentIndex(m_sheet->m_model->index(0, 0));
        m_sheet->m_acknowledgeButton->click();
        ASSERT_EQ(m_sheet->m_model->rowCount(), 1);
        receive(QStringLiteral("#2F120;"));
        EXPECT_TRUE(waitFor([&] { return listener.m_received.size() >= 2; }));
        // The exact text also shows that the warning at 150, which came while notices were
        // switched off, was not sent later.
        EXPECT_EQ(listener.m_received.join(QLatin1Char('/')),
                  QStringLiteral("Pultaro|Alarm|Druck zu hoch/Pultaro|Warnung|Tank überfüllt"));
        // The notifier holds the client's connection, so it is released before that connection is
        // closed.
        m_center->m_notifier.reset();
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("dienst"));
    QDBusConnection::disconnectFromBus(QStringLiteral("pultaro"));
}

} // namespace

#include "test_alarm_sheet.moc"
