/*
 * Fills a table with the alarms of an AlarmSet and turns the table's content back into Alarm
 * objects on request. The constructor copies each alarm into a row through addRow; after that the
 * cells hold the edits and the AlarmSet is not touched again. A changed item leads to checkRow,
 * which colours the row's cells and writes the verdict into the check column, while m_checking
 * keeps these writes from starting the next check. The checks only mark: definitions() builds an
 * alarm for each row, whatever its colour.
 */
#include "app/alarm_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/alarm_set.h"
#include "core/conversions.h"

namespace {
// Marks a cell that fails its check. A default QBrush in the same place takes the mark off again,
// so checkRow sets one or the other on each run.
const QColor FailureColor(0xFF, 0xA0, 0xA0);

QString numberText(double x)
{
    bool ok = false;
    return QString::fromStdString(floatToStringCheck(x, ok));
}

// A number cell: empty counts as 0; "," or "." as the decimal separator.
bool readNumber(const QTableWidgetItem *item, double &value)
{
    // A cell without an item reads like an empty one and so counts as 0.
    const QString text = item ? item->text().trimmed() : QString();
    if (text.isEmpty()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    // The view passed on below does not own its characters, so the bytes need a named variable
    // that lives until the call is done.
    const QByteArray utf8 = text.toUtf8();
    value = stringToFloatCheck(std::string_view(utf8.constData(), std::size_t(utf8.size())), ok);
    // Negative numbers are refused here although they parse: "-1" gives false, and so does "abc".
    // NaN would fail the comparison as well. On false, value must not be used.
    return ok && value >= 0.0;
}

std::string cellText(const QTableWidget *table, int row, int column)
{
    // The table returns null for a cell that was never given an item; it reads as empty text.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}
} // namespace

AlarmDialog::AlarmDialog(const AlarmSet &alarms, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AlarmDialog"));
    setWindowTitle(QStringLiteral("Alarme"));
    resize(860, 380);
    auto *layout = new QVBoxLayout(this);

    m_table = new QTableWidget(0, ColumnTotal, this);
    m_table->setObjectName(QStringLiteral("AlarmDefinitions"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Meldung"), QStringLiteral("Bedingung"),
                                        QStringLiteral("Klasse"), QStringLiteral("Verzögerung (s)"),
                                        QStringLiteral("Hysterese"), QStringLiteral("Prüfung")});
    m_table->horizontalHeader()->setSectionResizeMode(ColumnMessage, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(ColumnCheck, QHeaderView::Stretch);
    m_table->setColumnWidth(ColumnCondition, 160);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);

    auto *rowButtons = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("Hinzufügen"), this);
    m_addButton->setObjectName(QStringLiteral("ButtonAddAlarm"));
    m_removeButton = new QPushButton(QStringLiteral("Entfernen"), this);
    m_removeButton->setObjectName(QStringLiteral("ButtonRemoveAlarm"));
    rowButtons->addWidget(m_addButton);
    rowButtons->addWidget(m_removeButton);
    rowButtons->addStretch(1);
    m_soundBox = new QCheckBox(QStringLiteral("Ton bei neuem Alarm"), this);
    m_soundBox->setObjectName(QStringLiteral("CheckBoxAlarmSound"));
    m_soundBox->setChecked(alarms.getSoundEnabled());
    m_noticeBox = new QCheckBox(QStringLiteral("Desktop-Benachrichtigung"), this);
    m_noticeBox->setObjectName(QStringLiteral("CheckBoxAlarmNotice"));
    m_noticeBox->setChecked(alarms.getDesktopNoticeEnabled());
    rowButtons->addWidget(m_soundBox);
    rowButtons->addWidget(m_noticeBox);
    layout->addLayout(rowButtons);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, &AlarmDialog::onAddClicked);
    connect(m_removeButton, &QPushButton::clicked, this, &AlarmDialog::onRemoveClicked);
    // Covers the item cells only. The class is a combo box set as a cell widget, so changing it
    // raises no itemChanged, and it needs no check as it offers just two choices.
    connect(m_table, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { checkRow(item->row()); });

    // The rows keep the order of the set, and definitions() reads them back in that order.
    for (int i = 0; i < alarms.count(); ++i) {
        const Alarm &a = alarms[i];
        addRow(a.id(), QString::fromStdString(a.getMessage()),
               QString::fromStdString(a.getCondition()), a.getAlarmClass(), a.getDelay(),
               a.getHysteresis());
    }
}

AlarmDialog::~AlarmDialog() = default;

void AlarmDialog::addRow(int id, const QString &message, const QString &condition, int alarmClass,
                         double delay, double hysteresis)
{
    // Holds checkRow off while the cells are put in one by one, as a half-built row would be
    // checked with cells still absent. The row gets one check at the end, after the flag is
    // cleared.
    m_checking = true;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *messageItem = new QTableWidgetItem(message);
    // The id travels with the message item and not with the row number, so it stays right when
    // rows above are removed. Editing the text leaves this value alone.
    messageItem->setData(Qt::UserRole, id);
    m_table->setItem(row, ColumnMessage, messageItem);
    m_table->setItem(row, ColumnCondition, new QTableWidgetItem(condition));
    auto *classBox = new QComboBox(m_table);
    classBox->addItems({QStringLiteral("Warnung"), QStringLiteral("Alarm")});
    // Index 0 is the warning, index 1 is the alarm, and any class other than Warning shows as an
    // alarm. definitions() maps the index back the same way, so a change in the order of the
    // entries must be made in both places.
    classBox->setCurrentIndex(alarmClass == static_cast<int>(AlarmClass::Warning) ? 0 : 1);
    m_table->setCellWidget(row, ColumnClass, classBox);
    m_table->setItem(row, ColumnDelay, new QTableWidgetItem(numberText(delay)));
    m_table->setItem(row, ColumnHysteresis, new QTableWidgetItem(numberText(hysteresis)));
    auto *check = new QTableWidgetItem;
    // Enabled but neither editable nor selectable: the text in this column comes from checkRow
    // alone.
    check->setFlags(Qt::ItemIsEnabled);
    m_table->setItem(row, ColumnCheck, check);
    m_checking = false;
    checkRow(row);
}

void AlarmDialog::onAddClicked()
{
    // The starting values form a complete row, so the user changes an example instead of filling
    // in blanks. Id 0 tells the caller that no existing alarm stands behind it.
    addRow(0, QStringLiteral("Neuer Alarm"), QStringLiteral("#1 > 100"),
           static_cast<int>(AlarmClass::Alarm), 0.0, 0.0);
    m_table->setCurrentCell(m_table->rowCount() - 1, ColumnMessage);
}

void AlarmDialog::onRemoveClicked()
{
    // Without a current cell the table reports row -1, and the click does nothing.
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->removeRow(row);
}

void AlarmDialog::checkRow(int row)
{
    if (m_checking || row < 0 || row >= m_table->rowCount())
        return;
    // Setting a background, tool tip or text changes an item and raises itemChanged, which would
    // call this method again without end. The flag makes those nested calls return at once.
    m_checking = true;
    QStringList problems;
    QTableWidgetItem *condition = m_table->item(row, ColumnCondition);
    // An empty reason means that the condition is fine; otherwise the text goes both into the tool
    // tip and into the check column.
    const std::string reason = Alarm::checkCondition(cellText(m_table, row, ColumnCondition));
    if (condition) {
        condition->setBackground(reason.empty() ? QBrush() : QBrush(FailureColor));
        condition->setToolTip(QString::fromStdString(reason));
    }
    if (!reason.empty())
        problems << QString::fromStdString(reason);
    // Both number columns follow the same rule. With "abc" as the delay and "-1" as the
    // hysteresis, both cells turn red and the check column reads "Zahl ungültig; Zahl ungültig",
    // after the reason for the condition if there is one.
    for (int column : {int(ColumnDelay), int(ColumnHysteresis)}) {
        QTableWidgetItem *item = m_table->item(row, column);
        double value = 0.0;
        const bool ok = readNumber(item, value);
        if (item)
            item->setBackground(ok ? QBrush() : QBrush(FailureColor));
        if (!ok)
            problems << QStringLiteral("Zahl ungültig");
    }
    if (QTableWidgetItem *check = m_table->item(row, ColumnCheck)) {
        check->setText(problems.isEmpty() ? QStringLiteral("OK")
                                          : problems.join(QStringLiteral("; ")));
        check->setBackground(problems.isEmpty() ? QBrush() : QBrush(FailureColor));
    }
    m_checking = false;
}

std::vector<std::unique_ptr<Alarm>> AlarmDialog::definitions() const
{
    std::vector<std::unique_ptr<Alarm>> result;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *messageItem = m_table->item(row, ColumnMessage);
        // Each call builds new alarms that belong to the caller, so the table can be read again
        // with the same result. The id comes from the message item, or is 0 without one.
        auto alarm =
            std::make_unique<Alarm>(messageItem ? messageItem->data(Qt::UserRole).toInt() : 0);
        alarm->setMessage(cellText(m_table, row, ColumnMessage));
        alarm->setCondition(cellText(m_table, row, ColumnCondition));
        if (const auto *box =
                qobject_cast<const QComboBox *>(m_table->cellWidget(row, ColumnClass)))
            alarm->setAlarmClass(box->currentIndex() == 0 ? static_cast<int>(AlarmClass::Warning)
                                                          : static_cast<int>(AlarmClass::Alarm));
        double value = 0.0;
        // An unreadable number skips the setter, so the alarm keeps the value it was constructed
        // with. An empty cell is readable and sets 0.
        if (readNumber(m_table->item(row, ColumnDelay), value))
            alarm->setDelay(value);
        if (readNumber(m_table->item(row, ColumnHysteresis), value))
            alarm->setHysteresis(value);
        result.push_back(std::move(alarm));
    }
    return result;
}

bool AlarmDialog::soundEnabled() const
{
    return m_soundBox->isChecked();
}

bool AlarmDialog::desktopNoticeEnabled() const
{
    return m_noticeBox->isChecked();
}
