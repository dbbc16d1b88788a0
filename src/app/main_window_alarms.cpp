// The main window's side of the alarms: the dialog that edits them and the count in the status.

#include "app/alarm_center.h"
#include "app/alarm_dialog.h"
#include "app/main_window.h"

void MainWindow::onEditAlarmsClicked()
{
    if (!m_alarmCenter)
        return;
    if (m_alarmDialog) {
        m_alarmDialog->raise();
        m_alarmDialog->activateWindow();
        return;
    }
    // Not modal and without a nested event loop: the connection and the alarm list go on
    // meanwhile.
    m_alarmDialog = new AlarmDialog(m_alarmCenter->alarms(), this);
    m_alarmDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alarmDialog, &QDialog::accepted, this, &MainWindow::applyAlarmDialog);
    m_alarmDialog->show();
}

void MainWindow::applyAlarmDialog()
{
    if (!m_alarmCenter || !m_alarmDialog)
        return;
    AlarmSet &alarms = m_alarmCenter->alarms();
    const std::vector<std::unique_ptr<Alarm>> definitions = m_alarmDialog->definitions();
    std::vector<const Alarm *> list;
    list.reserve(definitions.size());
    for (const auto &definition : definitions)
        list.push_back(definition.get());
    if (m_protocolCore) {
        {
            // A receive thread may be evaluating the alarms that go now.
            DecodeGuard guard(*m_protocolCore, this);
            alarms.replaceDefinitions(list);
            alarms.compile();
        }
        alarms.setSoundEnabled(m_alarmDialog->soundEnabled());
        alarms.setDesktopNoticeEnabled(m_alarmDialog->desktopNoticeEnabled());
        // What went or came with the change shows at once.
        m_protocolCore->refreshAlarms();
    } else {
        alarms.replaceDefinitions(list);
        alarms.compile();
        alarms.setSoundEnabled(m_alarmDialog->soundEnabled());
        alarms.setDesktopNoticeEnabled(m_alarmDialog->desktopNoticeEnabled());
    }
}

void MainWindow::showAlarmStatus(const QString &text)
{
    if (text == m_alarmCaption)
        return;
    m_alarmCaption = text;
    showStatus();
}
