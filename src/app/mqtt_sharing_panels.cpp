/*
 * Binds two panels of widgets to one MqttPort and copies its settings both ways. showPort() sets
 * the port and fills the widgets from it; a user's edit then runs takeFields() or takeTable(),
 * which writes the whole panel back through the port's setters, not just the changed value. The
 * topic table is afterwards refilled from the port, while the fields keep what was typed. In both
 * panels m_filling marks the time in which the code itself changes widgets, so that the signals
 * this raises are not taken for edits. Without a port the panels are disabled and the handlers
 * return at once.
 */
#include "app/mqtt_sharing_panels.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <string>
#include <vector>

#include "core/channel.h"
#include "core/conversions.h"
#include "ports/mqtt_port.h"

namespace {
constexpr int Margin = 16;
constexpr int FieldLeft = 96;
constexpr int FieldHeight = 24;
constexpr int RowStep = 32;

// ColumnCount stays last: it comes out as 4 and sizes the table. The header labels in the
// TopicMapPanel constructor are given in this same order, so a new column has to be added in both
// places.
enum Column { FilterColumn, ChannelColumn, KeyColumn, TextColumn, ColumnCount };

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString &s)
{
    // The array needs a name because constData() points into it. Its size counts bytes, not
    // characters: "ü" is one QChar but two bytes of UTF-8.
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// The parent owns the label; it is returned only so that the caller can add a tooltip.
// adjustSize() comes after the bold font is set, since bold text needs more width.
QLabel *newHeading(QWidget *parent, const QString &text)
{
    auto *heading = new QLabel(text, parent);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    heading->adjustSize();
    heading->move(Margin, 12);
    return heading;
}

// A label with its field on one row, as on the page's other panels.
template <typename T> T *newField(QWidget *panel, const char *name, const QString &label, int y)
{
    auto *l = new QLabel(label, panel);
    l->adjustSize();
    // Centres the label on its field: with y = 44 and a label 16 high it lands at 44 + (24 - 16) /
    // 2 = 48.
    l->move(Margin, y + (FieldHeight - l->height()) / 2);
    auto *field = new T(panel);
    field->setObjectName(QString::fromLatin1(name));
    // The width comes from the panel's present size, so the panel needs its geometry before fields
    // are made. A panel 300 wide gives a field of 300 - 96 - 16 = 188.
    field->setGeometry(FieldLeft, y, panel->width() - FieldLeft - Margin, FieldHeight);
    return field;
}

QCheckBox *newCheckBox(QWidget *panel, const char *name, const QString &text, int y)
{
    auto *box = new QCheckBox(text, panel);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Margin, y, panel->width() - 2 * Margin, FieldHeight);
    return box;
}

} // namespace

ChannelSharingPanel::ChannelSharingPanel(QWidget *page, int left, int top, int width, int height)
    : QFrame(page)
{
    setObjectName(QStringLiteral("PanelMQTTShare"));
    // Must come before the fields below, because newField() and newCheckBox() read width().
    setGeometry(left, top, width, height);
    newHeading(this, QStringLiteral("Für andere Programme"))
        ->setToolTip(QStringLiteral("Kanäle als einfache Werte auf eigenen Themen, lesbar für "
                                    "Home Assistant, Node-RED, Grafana oder Telegraf"));
    // y is the top of the current row and grows by RowStep: 44, 76, 108, 140, 172, and 204 for the
    // last field.
    int y = 44;
    m_channelsEdit = newField<QLineEdit>(this, "EditMQTTChannels", QStringLiteral("Kanäle"), y);
    m_channelsEdit->setPlaceholderText(QStringLiteral("z. B. 1-20;35"));
    m_channelsEdit->setToolTip(QStringLiteral("Diese Kanäle werden veröffentlicht; leer: keine"));
    y += RowStep;
    m_prefixEdit = newField<QLineEdit>(this, "EditMQTTChannelTopic", QStringLiteral("Thema"), y);
    m_prefixEdit->setToolTip(QStringLiteral("Jeder Kanal auf <Thema>/<Kanalnummer>"));
    y += RowStep;
    m_intervalBox =
        newField<QSpinBox>(this, "SpinMQTTChannelInterval", QStringLiteral("Intervall"), y);
    // A spin box goes up to 99 by default and clamps what setValue() gives it, so the range has to
    // be set before showPort() puts in a port's interval.
    m_intervalBox->setRange(MqttPort::MinChannelIntervalMs, MqttPort::MaxChannelIntervalMs);
    m_intervalBox->setSuffix(QStringLiteral(" ms"));
    m_intervalBox->setToolTip(
        QStringLiteral("Ein Kanal wird höchstens einmal je Intervall gesendet, mit dem neuesten "
                       "Wert"));
    y += RowStep;
    m_retainBox = newCheckBox(this, "CheckBoxMQTTChannelRetain",
                              QStringLiteral("Werte behalten (retain)"), y);
    y += RowStep;
    m_discoveryBox =
        newCheckBox(this, "CheckBoxMQTTDiscovery", QStringLiteral("In Home Assistant anmelden"), y);
    m_discoveryBox->setToolTip(QStringLiteral("Meldet die Kanäle als Sensoren an, mit Namen und "
                                              "Einheit der Instrumente; ausgeschaltet werden die "
                                              "Anmeldungen beim nächsten Verbinden entfernt."));
    y += RowStep;
    m_discoveryPrefixEdit =
        newField<QLineEdit>(this, "EditMQTTDiscoveryPrefix", QStringLiteral("Präfix"), y);
    m_discoveryPrefixEdit->setToolTip(QStringLiteral("Discovery-Präfix von Home Assistant"));

    // editingFinished comes on Enter or when the field loses focus, so a half-typed channel list
    // is not written to the port.
    for (QLineEdit *edit : {m_channelsEdit, m_prefixEdit, m_discoveryPrefixEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this] { takeFields(); });
    connect(m_intervalBox, &QSpinBox::editingFinished, this, [this] { takeFields(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so filling the boxes from a port
    // does not look like a choice of the user.
    for (QCheckBox *box : {m_retainBox, m_discoveryBox})
        connect(box, &QCheckBox::clicked, this, [this] { takeFields(); });
    showPort(nullptr);
}

// Null detaches the panel: it is disabled, and the old texts stay visible but can no longer be
// written anywhere. The pointer is kept without ownership, so it must be replaced or cleared
// before the port is destroyed.
void ChannelSharingPanel::showPort(MqttPort *port)
{
    m_port = port;
    setEnabled(port != nullptr);
    if (!port)
        return;
    m_filling = true;
    m_channelsEdit->setText(fromStd(port->m_channelList));
    m_prefixEdit->setText(fromStd(port->m_channelPrefix));
    m_intervalBox->setValue(port->m_channelIntervalMs);
    m_retainBox->setChecked(port->m_channelRetain);
    m_discoveryBox->setChecked(port->m_discovery);
    m_discoveryPrefixEdit->setText(fromStd(port->m_discoveryPrefix));
    // Filling goes around takeFields(), so the colour has to be brought up to date here too;
    // otherwise the mark of the port shown before would remain.
    markChannelList();
    m_filling = false;
}

// Calls all six setters whichever field changed, so a setter also gets values equal to those the
// port already has. The fields are not read back from the port afterwards.
void ChannelSharingPanel::takeFields()
{
    if (m_filling || !m_port)
        return;
    m_port->setChannelList(toStd(m_channelsEdit->text().trimmed()));
    m_port->setChannelPrefix(toStd(m_prefixEdit->text().trimmed()));
    m_port->setChannelIntervalMs(m_intervalBox->value());
    m_port->setChannelRetain(m_retainBox->isChecked());
    m_port->setDiscovery(m_discoveryBox->isChecked());
    m_port->setDiscoveryPrefix(toStd(m_discoveryPrefixEdit->text().trimmed()));
    markChannelList();
}

// Only whether the text parses matters here, not the parsed channels. The empty style sheet takes
// the red away again once the list has become valid.
void ChannelSharingPanel::markChannelList()
{
    // A list that is no list of channels stays as typed, in red; connecting refuses it.
    m_channelsEdit->setStyleSheet(parseChannelList(toStd(m_channelsEdit->text()))
                                      ? QString()
                                      : QStringLiteral("color: #C00000;"));
}

// ---------------------------------------------------------------------------------------------

TopicMapPanel::TopicMapPanel(QWidget *page, int left, int top, int width, int height) : QFrame(page)
{
    setObjectName(QStringLiteral("PanelMQTTTopicMap"));
    setGeometry(left, top, width, height);
    newHeading(this, QStringLiteral("Themen \u2192 Kanäle"))
        ->setToolTip(QStringLiteral("Nachrichten anderer Geräte setzen Kanäle: die ganze "
                                    "Nachricht oder ein Feld einer JSON-Nachricht, z. B. "
                                    "ENERGY.Power oder werte[2]"));

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("TableMQTTTopicMap"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Topic-Filter"), QStringLiteral("Kanal"),
                                        QStringLiteral("JSON-Schlüssel"), QStringLiteral("Text")});
    m_table->horizontalHeaderItem(KeyColumn)->setToolTip(
        QStringLiteral("Leer: die ganze Nachricht ist der Wert"));
    m_table->horizontalHeaderItem(TextColumn)
        ->setToolTip(QStringLiteral("Angehakt: der Kanal nimmt den Wert als Text"));
    m_table->verticalHeader()->setVisible(false);
    QHeaderView *header = m_table->horizontalHeader();
    // The filter column gets what the three fixed columns leave over: the table's inner width less
    // 44 + 120 + 34 = 198.
    header->setSectionResizeMode(FilterColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(ChannelColumn, 44);
    m_table->setColumnWidth(KeyColumn, 120);
    m_table->setColumnWidth(TextColumn, 34);
    // The table ends 48 above the panel's bottom edge and the buttons start 40 above it, which
    // leaves a gap of 8 between them.
    m_table->setGeometry(Margin, 40, width - 2 * Margin, height - 40 - 48);
    // itemChanged is also emitted when code sets an item, which is why fillTable() raises
    // m_filling.
    connect(m_table, &QTableWidget::itemChanged, this, [this] { takeTable(); });

    m_addButton = new QPushButton(QStringLiteral("Hinzufügen"), this);
    m_addButton->setObjectName(QStringLiteral("ButtonAddTopicMap"));
    m_addButton->setGeometry(Margin, height - 40, 96, 28);
    connect(m_addButton, &QPushButton::clicked, this, [this] { onAddClicked(); });
    m_removeButton = new QPushButton(QStringLiteral("Entfernen"), this);
    m_removeButton->setObjectName(QStringLiteral("ButtonRemoveTopicMap"));
    m_removeButton->setGeometry(width - Margin - 96, height - 40, 96, 28);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { onRemoveClicked(); });
    // Has to stay last: through fillTable() it uses the table and both buttons, even when there is
    // no port.
    showPort(nullptr);
}

void TopicMapPanel::showPort(MqttPort *port)
{
    m_port = port;
    fillTable();
}

// Rebuilds the table from the port's mappings; without a port it becomes empty and is disabled.
// The table owns its items, and setItem() deletes the one that was in the cell before.
void TopicMapPanel::fillTable()
{
    m_filling = true;
    const std::vector<TopicMapping> rows =
        m_port ? m_port->topicMappings() : std::vector<TopicMapping>{};
    m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const TopicMapping &m = rows[std::size_t(row)];
        m_table->setItem(row, FilterColumn, new QTableWidgetItem(fromStd(m.filter)));
        auto *channel = new QTableWidgetItem(QString::number(m.channel));
        channel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, ChannelColumn, channel);
        m_table->setItem(row, KeyColumn, new QTableWidgetItem(fromStd(m.keyPath)));
        auto *text = new QTableWidgetItem;
        // ItemIsEditable is left out, so this cell can be ticked but no text can be typed into it.
        text->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        text->setCheckState(m.text ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, TextColumn, text);
    }
    m_filling = false;
    m_table->setEnabled(m_port != nullptr);
    // Goes grey once the port holds MaxCount mappings; onAddClicked() tests the same limit again.
    m_addButton->setEnabled(m_port && int(rows.size()) < TopicMapping::MaxCount);
    m_removeButton->setEnabled(m_port && !rows.empty());
}

// Reads the whole table into a new list, hands it to the port and refills the table. The refill
// does not lead back in here, because fillTable() sets m_filling meanwhile.
void TopicMapPanel::takeTable()
{
    if (m_filling || !m_port)
        return;
    const std::vector<TopicMapping> old = m_port->topicMappings();
    std::vector<TopicMapping> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto text = [&](int column) {
            // A cell without an item yields a null pointer and counts as empty text.
            const QTableWidgetItem *item = m_table->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        TopicMapping m;
        m.filter = toStd(text(FilterColumn));
        m.keyPath = toStd(text(KeyColumn));
        const QTableWidgetItem *asText = m_table->item(row, TextColumn);
        m.text = asText && asText->checkState() == Qt::Checked;
        bool ok = false;
        m.channel = stringToIntCheck(toStd(text(ChannelColumn)), ok);
        // Valid channels run from 1 to ChannelCount - 1. If row 2 held channel 7 and the user
        // types "abc" or "0", old[2] puts 7 back; a row the port does not have yet gets the
        // default channel.
        if (!ok || m.channel < 1 || m.channel >= ChannelCount)
            m.channel =
                row < int(old.size()) ? old[std::size_t(row)].channel : TopicMapping{}.channel;
        rows.push_back(m);
    }
    m_port->setTopicMappings(rows);
    // Shows what the port took.
    fillTable();
}

// Appends a default mapping by way of the port, not in the table alone, then opens the editor on
// the filter cell of the last row. The row is looked up only after fillTable(), which may have
// changed the row count and has replaced the items.
void TopicMapPanel::onAddClicked()
{
    if (!m_port || int(m_port->topicMappings().size()) >= TopicMapping::MaxCount)
        return;
    std::vector<TopicMapping> rows = m_port->topicMappings();
    rows.push_back(TopicMapping{});
    m_port->setTopicMappings(rows);
    fillTable();
    m_table->setCurrentCell(m_table->rowCount() - 1, FilterColumn);
    m_table->editItem(m_table->item(m_table->rowCount() - 1, FilterColumn));
}

void TopicMapPanel::onRemoveClicked()
{
    if (!m_port || m_port->topicMappings().empty())
        return;
    std::vector<TopicMapping> rows = m_port->topicMappings();
    const int row = m_table->currentRow();
    // currentRow() is -1 when no cell is current; the last row goes then. With three rows and -1,
    // index 2 is erased. The test for an empty list above keeps this index from becoming negative.
    rows.erase(rows.begin() + (row >= 0 && row < int(rows.size()) ? row : int(rows.size()) - 1));
    m_port->setTopicMappings(rows);
    fillTable();
}
