/*
 * Shows a port's poll requests in a table and writes edits back. showPort() sets the port and
 * fillTable() builds the rows; an edited cell, like the two buttons, passes a complete new list to
 * the port and then fills the table again from what the port kept. m_filling keeps the signals of
 * that refill from being handled as edits. The port is not owned, and without one the table and
 * buttons are disabled.
 */
#include "app/poll_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

#include "core/conversions.h"
#include "ports/port.h"

namespace {
constexpr int FrameColumn = 0;
constexpr int PeriodColumn = 1;
constexpr int Margin = 16;
} // namespace

PollPanel::PollPanel(QWidget *page, const char *name, int left, int top, int width, int height)
    : QFrame(page)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(left, top, width, height);
    auto *heading = new QLabel(QStringLiteral("Abfragen"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    heading->adjustSize();
    heading->move(Margin, 12);
    heading->setToolTip(QStringLiteral("Texte, die während der Verbindung regelmäßig gesendet "
                                       "werden, z. B. \"#1F0;\" alle 500 ms"));

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("TablePollRequests"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Anfrage"), QStringLiteral("alle ms")});
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(FrameColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(PeriodColumn, 64);
    m_table->setGeometry(Margin, 40, width - 2 * Margin, height - 40 - 48);
    // This signal also comes from setItem() in fillTable(), not only from the user; takeTable()
    // tells the two apart by m_filling.
    connect(m_table, &QTableWidget::itemChanged, this, [this] { takeTable(); });

    m_addButton = new QPushButton(QStringLiteral("Hinzufügen"), this);
    m_addButton->setObjectName(QStringLiteral("ButtonAddPollRequest"));
    m_addButton->setGeometry(Margin, height - 40, 96, 28);
    connect(m_addButton, &QPushButton::clicked, this, [this] { onAddClicked(); });
    m_removeButton = new QPushButton(QStringLiteral("Entfernen"), this);
    m_removeButton->setObjectName(QStringLiteral("ButtonRemovePollRequest"));
    m_removeButton->setGeometry(width - Margin - 96, height - 40, 96, 28);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { onRemoveClicked(); });
    // Must follow the creation of the table and both buttons, because fillTable() sets their state
    // even for a null port.
    showPort(nullptr);
}

void PollPanel::showPort(Port *port)
{
    m_port = port;
    fillTable();
}

// Replaces the rows and items by the port's present requests. A port without requests leaves an
// empty table in which only adding is possible.
void PollPanel::fillTable()
{
    m_filling = true;
    const std::vector<PollRequest> requests =
        m_port ? m_port->pollRequests() : std::vector<PollRequest>{};
    m_table->setRowCount(int(requests.size()));
    for (int row = 0; row < int(requests.size()); ++row) {
        const PollRequest &r = requests[std::size_t(row)];
        m_table->setItem(
            row, FrameColumn,
            new QTableWidgetItem(QString::fromUtf8(r.frame.data(), qsizetype(r.frame.size()))));
        auto *period = new QTableWidgetItem(QString::number(r.periodMs));
        period->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, PeriodColumn, period);
    }
    m_filling = false;
    m_table->setEnabled(m_port != nullptr);
    m_addButton->setEnabled(m_port && int(requests.size()) < PollRequest::MaxCount);
    m_removeButton->setEnabled(m_port && !requests.empty());
}

void PollPanel::takeTable()
{
    if (m_filling || !m_port)
        return;
    // May refer to the port's own list, so it is read only before setPollRequests() below replaces
    // that list.
    const std::vector<PollRequest> &old = m_port->pollRequests();
    std::vector<PollRequest> requests;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *frame = m_table->item(row, FrameColumn);
        const QTableWidgetItem *period = m_table->item(row, PeriodColumn);
        // The request text is not trimmed, so spaces at its ends remain part of what is sent. Only
        // the period is trimmed before it is parsed.
        const QByteArray text = frame ? frame->text().toUtf8() : QByteArray();
        bool ok = false;
        // Without a period item nothing is parsed and ok stays false, so the fallback below
        // applies as for unreadable text. If row 0 had 500 and now says "abc", it gets 500 again;
        // a row beyond the old list gets the default period.
        int32_t ms = period ? stringToIntCheck(period->text().trimmed().toStdString(), ok) : 0;
        if (!ok) // a text that is no period keeps the one before
            ms = row < int(old.size()) ? old[std::size_t(row)].periodMs : PollRequest{}.periodMs;
        requests.push_back(
            PollRequest{ms, std::string(text.constData(), std::size_t(text.size()))});
    }
    m_port->setPollRequests(requests);
    // Shows what the port took: periods in range, control characters gone.
    fillTable();
}

// The new default request goes through the port first. The last row is then taken from the
// refilled table, and its text cell is opened for typing.
void PollPanel::onAddClicked()
{
    if (!m_port || int(m_port->pollRequests().size()) >= PollRequest::MaxCount)
        return;
    std::vector<PollRequest> requests = m_port->pollRequests();
    requests.push_back(PollRequest{});
    m_port->setPollRequests(requests);
    fillTable();
    m_table->setCurrentCell(m_table->rowCount() - 1, FrameColumn);
    m_table->editItem(m_table->item(m_table->rowCount() - 1, FrameColumn));
}

void PollPanel::onRemoveClicked()
{
    if (!m_port || m_port->pollRequests().empty())
        return;
    std::vector<PollRequest> requests = m_port->pollRequests();
    // -1 when no cell is current; the last request is removed then. With four requests that is
    // index 3, and the test above rules out an empty list.
    const int row = m_table->currentRow();
    requests.erase(requests.begin() +
                   (row >= 0 && row < int(requests.size()) ? row : int(requests.size()) - 1));
    m_port->setPollRequests(requests);
    fillTable();
}
