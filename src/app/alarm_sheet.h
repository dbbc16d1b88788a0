#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>

class AlarmCenter;
class QPushButton;
class QTableView;

// The alarm list as a table: state, class, message, time came, time went, acknowledged and
// count, newest first. Lines of active alarms not yet acknowledged flash. GUI thread only.
class AlarmTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColumnState,
        ColumnClass,
        ColumnMessage,
        ColumnCame,
        ColumnWent,
        ColumnAcknowledged,
        ColumnOccurrences,
        ColumnTotal
    };

    explicit AlarmTableModel(const AlarmCenter &center, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list changed: everything is read anew.
    void reload();
    // The flash phase: lit lines show their class colour, unlit ones the plain background.
    void setFlashLit(bool lit);
    bool flashLit() const { return m_flashLit; }

private:
    const AlarmCenter &m_center;
    bool m_flashLit = true;
};

// The sheet of the "Alarme" mode: the table with "Quittieren" (the selected line) and
// "Alle quittieren" above it.
class AlarmSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FlashIntervalMs = 500;

    AlarmSheet(AlarmCenter &center, QWidget *parent);

    QTableView *m_table = nullptr;
    AlarmTableModel *m_model = nullptr;
    QPushButton *m_acknowledgeButton = nullptr;
    QPushButton *m_acknowledgeAllButton = nullptr;
    QTimer m_flashTimer;

    void onAcknowledgeClicked();
    void onAcknowledgeAllClicked();

private:
    void onListChanged();
    void onCurrentChanged(const QModelIndex &current);

    AlarmCenter &m_center;
    int m_selectedAlarmId = 0;
};
