#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

#include "app/uModeParts.h"
#include "core/uElementCore.h"

class QLabel;
class QScrollArea;
class TChannelTable;
class TEditPanel;
class TTerminal;

// One row of the channel list: "#n" on a grey panel that lights up under the mouse and when
// selected. Its label lets the mouse through, so row and label share the row's events.
class TChannelSet : public QFrame
{
    Q_OBJECT
public:
    static constexpr int RowWidth = 400;
    static constexpr int RowHeight = 25;
    static constexpr TColor NormalColor = 0xE0E0E0;

    TChannelSet(TChannelTable &table, QWidget *parent, int32_t channelNo, int32_t direction);

    int32_t ChannelNo;
    QLabel *NumberLabel = nullptr;
    TColor HoverColor = 0xFEEFE7;
    TColor SelectColor = 0xFBC7AA;
    int32_t Direction;

    void SetColor(TColor c);
    TColor Color() const { return color_; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    TChannelTable &table_;
    TColor color_ = NormalColor;
};

// A heading row: a bold caption on a panel of the row's size and colour.
class TChTitel : public QFrame
{
    Q_OBJECT
public:
    TChTitel(QWidget *parent, const QString &caption);
    QLabel *TitleLabel = nullptr;
};

// The rows of one direction (1 input, 2 output). The list owns its rows; they are widgets of
// the channel area too, so a row that the area deleted first reads as null.
struct TChSetList
{
    std::vector<QPointer<TChannelSet>> Items;
    int32_t Direction = 0;
};

// The channel list of the edit mode: which channels the instruments read ("Verwendete
// Eingangskanäle") and send on ("Verwendete Ausgangskanäle"); clicking a row selects the
// instruments that use that channel in that direction.
//
// Rows live on the content of ScrollBox1 inside PanelChannelArea (both owned by the main
// window) from one Show to the next; the table deletes them, unless the window went first.
// The selection goes through the edit layer. GUI thread only.
class TChannelTable : public TChannelListIface
{
public:
    static constexpr int FirstRowTop = 26;
    static constexpr int RowGap = 1;
    static constexpr int OutputTitleGap = 2;
    static constexpr int OutputRowsGap = 28;

    // area: PanelChannelArea; scrollBox: its ScrollBox1; editPanel: whose selection a row sets
    // (the start-up creates the list before the edit layer and hands the layer in later).
    TChannelTable(QWidget *area, QScrollArea *scrollBox, TEditPanel *editPanel = nullptr);
    ~TChannelTable() override;
    TChannelTable(const TChannelTable &) = delete;
    TChannelTable &operator=(const TChannelTable &) = delete;

    QPointer<TChTitel> InputTitle;
    QPointer<TChTitel> OutputTitle;
    TChSetList InputSets;
    TChSetList OutputSets;
    QPointer<TChannelSet> SelectedSet;

    // The protocol core whose compile pass and channels the list reads; AppTerminal() when
    // not set.
    std::function<TTerminal *()> Terminal;

    void SetEditPanel(TEditPanel *editPanel);

    // TChannelListIface.
    void Show() override;
    void Hide() override;

    void AddChannel(TChSetList &list, int32_t n);
    void Select(TChannelSet *row);

private:
    void ClearRows();
    int PlaceRows(TChSetList &list, int top);
    TTerminal *terminal() const;

    QPointer<QWidget> area_;
    QPointer<QScrollArea> scrollBox_;
    QPointer<QWidget> content_;
    QPointer<TEditPanel> editPanel_;
};

// The instrument that stands for an element on the canvas: the element itself, or for a
// sub-element the instrument that contains it.
class TQXElement;
TQXElement *OwningInstrument(TElementCore *element);
