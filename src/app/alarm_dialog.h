#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class Alarm;
class AlarmSet;
class QCheckBox;
class QPushButton;
class QTableWidget;

// The dialog "Alarme": a table of the project's alarms (message, condition, class, delay,
// hysteresis) to add, remove and edit, and the switches for sound and desktop notice. A
// condition that does not compile is marked red with the parser's reason. Nothing changes
// until the caller takes definitions() after the dialog was accepted. GUI thread only.
class AlarmDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column {
        ColumnMessage,
        ColumnCondition,
        ColumnClass,
        ColumnDelay,
        ColumnHysteresis,
        ColumnCheck,
        ColumnTotal
    };

    AlarmDialog(const AlarmSet &alarms, QWidget *parent);
    ~AlarmDialog() override;

    QTableWidget *m_table = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QCheckBox *m_soundBox = nullptr;
    QCheckBox *m_noticeBox = nullptr;

    // Appends a line with the given settings (a new alarm has id 0).
    void addRow(int id, const QString &message, const QString &condition, int alarmClass,
                double delay, double hysteresis);
    // The alarms as the table holds them, in its order, with the ids of the ones they edit.
    std::vector<std::unique_ptr<Alarm>> definitions() const;
    bool soundEnabled() const;
    bool desktopNoticeEnabled() const;

private:
    void onAddClicked();
    void onRemoveClicked();
    // Marks the condition and number cells of a line that would not work.
    void checkRow(int row);
    bool m_checking = false;
};
