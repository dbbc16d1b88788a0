#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

#include "core/instrument_core.h"
#include "editing/mode_parts.h"

class QLabel;
class QScrollArea;
class ChannelTable;
class EditLayer;
class ProtocolCore;

// One row of the channel list: "#n" on a grey panel that lights up under the mouse and when
// selected. Its label lets the mouse through, so row and label share the row's events.
class ChannelRow : public QFrame
{
    Q_OBJECT
public:
    static constexpr int RowWidth = 400;
    static constexpr int RowHeight = 25;
    static constexpr BgrColor NormalColor = 0xE0E0E0;

    ChannelRow(ChannelTable &table, QWidget *parent, int32_t channelNo, int32_t direction);

    int32_t m_channelNo;
    QLabel *m_numberLabel = nullptr;
    BgrColor m_hoverColor = 0xFEEFE7;
    BgrColor m_selectColor = 0xFBC7AA;
    int32_t m_direction;

    void setColor(BgrColor c);
    BgrColor color() const { return m_color; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    ChannelTable &m_table;
    BgrColor m_color = NormalColor;
};

// A heading row: a bold caption on a panel of the row's size and colour.
class ChannelHeading : public QFrame
{
    Q_OBJECT
public:
    ChannelHeading(QWidget *parent, const QString &caption);
    QLabel *m_titleLabel = nullptr;
};

// The rows of one direction (1 input, 2 output). The list owns its rows; they are widgets of
// the channel area too, so a row that the area deleted first reads as null.
struct ChannelRowList
{
    std::vector<QPointer<ChannelRow>> items;
    int32_t direction = 0;
};

// The channel list of the edit mode: which channels the instruments read ("Verwendete
// Eingangskanäle") and send on ("Verwendete Ausgangskanäle"); clicking a row selects the
// instruments that use that channel in that direction.
//
// Rows live on the content of m_scrollArea inside m_channelArea (both owned by the main
// window) from one Show to the next; the table deletes them, unless the window went first.
// The selection goes through the edit layer. GUI thread only.
class ChannelTable : public ChannelListInterface
{
public:
    static constexpr int FirstRowTop = 26;
    static constexpr int RowGap = 1;
    static constexpr int OutputTitleGap = 2;
    static constexpr int OutputRowsGap = 28;

    // area: m_channelArea; scrollBox: its m_scrollArea; editPanel: whose selection a row sets
    // (the start-up creates the list before the edit layer and hands the layer in later).
    ChannelTable(QWidget *area, QScrollArea *scrollBox, EditLayer *editPanel = nullptr);
    ~ChannelTable() override;
    ChannelTable(const ChannelTable &) = delete;
    ChannelTable &operator=(const ChannelTable &) = delete;

    QPointer<ChannelHeading> m_inputTitle;
    QPointer<ChannelHeading> m_outputTitle;
    ChannelRowList m_inputSets;
    ChannelRowList m_outputSets;
    QPointer<ChannelRow> m_selectedSet;

    // The protocol core whose compile pass and channels the list reads; appProtocolCore() when
    // not set.
    std::function<ProtocolCore *()> m_protocolCore;

    void setEditPanel(EditLayer *editPanel);

    // ChannelListInterface.
    void show() override;
    void hide() override;

    void addChannel(ChannelRowList &list, int32_t n);
    void select(ChannelRow *row);

private:
    void clearRows();
    int placeRows(ChannelRowList &list, int top);
    ProtocolCore *core() const;

    QPointer<QWidget> m_area;
    QPointer<QScrollArea> m_scrollBox;
    QPointer<QWidget> m_content;
    QPointer<EditLayer> m_editPanel;
};

// The instrument that stands for an element on the canvas: the element itself, or for a
// sub-element the instrument that contains it.
class Instrument;
Instrument *owningInstrument(InstrumentCore *element);
