/*
 * Shows the list of the AlarmCenter in a table and passes acknowledgements back to it. The model
 * keeps no copy of the rows: data() reads them from the center on each call, so reload() only has
 * to make the view ask again. A listChanged signal leads to onListChanged, which resets the model,
 * finds the selected alarm again by its id and starts or stops the flash timer. The timer flips
 * the flash phase in the model, on which nothing but the background of a line depends.
 */
#include "app/alarm_sheet.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/alarm_center.h"
#include "core/alarm_log.h"

namespace {
const QColor AlarmColor(0xFF, 0x60, 0x60);
const QColor WarningColor(0xFF, 0xE0, 0x40);
const QColor GoneColor(0xE8, 0xE8, 0xE8);

QString timeText(int64_t wallMs)
{
    // 0 stands for "no time" and gives an empty cell instead of a date in 1970.
    if (wallMs == 0)
        return {};
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(wallMs);
    const QLocale locale;
    // The date follows the user's locale, the time has a fixed 24-hour form with seconds. Both are
    // in local time.
    return locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           stamp.time().toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

AlarmTableModel::AlarmTableModel(const AlarmCenter &center, QObject *parent)
    : QAbstractTableModel(parent), m_center(center)
{
}

int AlarmTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for children of a cell. A flat table has none, and Qt expects 0 for
    // it.
    return parent.isValid() ? 0 : static_cast<int>(m_center.list().rows().size());
}

int AlarmTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnTotal;
}

QVariant AlarmTableModel::data(const QModelIndex &index, int role) const
{
    const auto &rows = m_center.list().rows();
    // The list belongs to the center and may be shorter than the view last saw, so an index past
    // its end gives an empty value instead of reading beyond the vector.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
        return {};
    const AlarmRow &row = rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColumnState:
            return row.active ? QStringLiteral("aktiv") : QStringLiteral("gegangen");
        case ColumnClass:
            return AlarmLog::classText(row.alarmClass);
        case ColumnMessage:
            return QString::fromStdString(row.message);
        case ColumnCame:
            return timeText(row.cameMs);
        case ColumnWent:
            return timeText(row.wentMs);
        case ColumnAcknowledged:
            return row.acknowledged ? QStringLiteral("ja") : QStringLiteral("nein");
        case ColumnOccurrences:
            return row.count;
        default:
            return {};
        }
    }
    if (role == Qt::BackgroundRole) {
        // The order of the tests matters. A gone line is grey even if nobody acknowledged it, so
        // it does not flash. An active acknowledged line keeps its class colour, and just the rest
        // follow the flash phase.
        if (!row.active)
            return GoneColor;
        const QColor lit = row.alarmClass == AlarmClass::Warning ? WarningColor : AlarmColor;
        if (row.acknowledged || m_flashLit)
            return lit;
        // No value leaves the view's plain background: an active warning not yet acknowledged is
        // yellow in one phase and plain in the next.
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == ColumnOccurrences)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant AlarmTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles are looked up by column number, so their order must match the Column enum; a new
    // column needs its title at the same place.
    static const QString titles[ColumnTotal] = {
        QStringLiteral("Zustand"), QStringLiteral("Klasse"), QStringLiteral("Meldung"),
        QStringLiteral("Kommt"),   QStringLiteral("Geht"),   QStringLiteral("Quittiert"),
        QStringLiteral("Anzahl")};
    return section >= 0 && section < ColumnTotal ? titles[section] : QString();
}

void AlarmTableModel::reload()
{
    // The reset makes the view drop what it knows, including its current cell. onListChanged puts
    // that cell back afterwards.
    beginResetModel();
    endResetModel();
}

void AlarmTableModel::setFlashLit(bool lit)
{
    if (lit == m_flashLit)
        return;
    m_flashLit = lit;
    const int rows = rowCount();
    // Just the background role is announced, so the view need not fetch texts again twice a
    // second. An empty list is left out, as it has no last row to name.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnTotal - 1), {Qt::BackgroundRole});
}

AlarmSheet::AlarmSheet(AlarmCenter &center, QWidget *parent) : QWidget(parent), m_center(center)
{
    setObjectName(QStringLiteral("AlarmSheet"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    m_acknowledgeButton = new QPushButton(QStringLiteral("Quittieren"), this);
    m_acknowledgeButton->setObjectName(QStringLiteral("ButtonAcknowledge"));
    m_acknowledgeAllButton = new QPushButton(QStringLiteral("Alle quittieren"), this);
    m_acknowledgeAllButton->setObjectName(QStringLiteral("ButtonAcknowledgeAll"));
    buttons->addWidget(m_acknowledgeButton);
    buttons->addWidget(m_acknowledgeAllButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_model = new AlarmTableModel(center, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("AlarmTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Fixed line heights: a long list scrolls without measuring every line.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(AlarmTableModel::ColumnMessage,
                                                      QHeaderView::Stretch);
    m_table->setColumnWidth(AlarmTableModel::ColumnCame, 150);
    m_table->setColumnWidth(AlarmTableModel::ColumnWent, 150);
    layout->addWidget(m_table, 1);

    // Sets the pace only; onListChanged starts the timer when there is something to flash.
    m_flashTimer.setInterval(FlashIntervalMs);
    connect(&m_flashTimer, &QTimer::timeout, this,
            [this] { m_model->setFlashLit(!m_model->flashLit()); });
    connect(m_acknowledgeButton, &QPushButton::clicked, this, &AlarmSheet::onAcknowledgeClicked);
    connect(m_acknowledgeAllButton, &QPushButton::clicked, this,
            &AlarmSheet::onAcknowledgeAllClicked);
    connect(&center, &AlarmCenter::listChanged, this, &AlarmSheet::onListChanged);
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    // Brings in alarms that were listed before this sheet existed, for which no further signal
    // would come.
    onListChanged();
}

void AlarmSheet::onAcknowledgeClicked()
{
    const QModelIndex current = m_table->currentIndex();
    // The view shows the model without a sorting layer between them, so its row number is also the
    // row in the center's list.
    if (current.isValid())
        m_center.acknowledge(current.row());
}

void AlarmSheet::onAcknowledgeAllClicked()
{
    m_center.acknowledgeAll();
}

void AlarmSheet::onListChanged()
{
    m_model->reload();
    // The selection follows the alarm, not the line number, as lines move to the top.
    const auto &rows = m_center.list().rows();
    // Id 0 means that no line was chosen yet. If the alarm has left the list, no line becomes
    // current, but the id is kept and the line is picked up again should the alarm return.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (m_selectedAlarmId != 0 && rows[i].alarmId == m_selectedAlarmId)
            m_table->setCurrentIndex(m_model->index(static_cast<int>(i), 0));
    const bool flashing = m_center.list().activeUnacknowledgedCount() > 0;
    // Starting a running timer would begin its interval anew. With list changes coming faster than
    // every 500 ms the phase would then never flip.
    if (flashing && !m_flashTimer.isActive())
        m_flashTimer.start();
    if (!flashing) {
        m_flashTimer.stop();
        // Leaves the phase lit, so the next alarm shows its colour at once and not after half a
        // second.
        m_model->setFlashLit(true);
    }
    m_acknowledgeAllButton->setEnabled(m_center.list().unacknowledgedCount() > 0);
}

void AlarmSheet::onCurrentChanged(const QModelIndex &current)
{
    const auto &rows = m_center.list().rows();
    // An invalid index does not clear the id. It therefore survives the loss of the current cell
    // in a reset, which onListChanged relies on.
    if (current.isValid() && current.row() < static_cast<int>(rows.size()))
        m_selectedAlarmId = rows[static_cast<std::size_t>(current.row())].alarmId;
}
