#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/uModeParts.h"
#include "core/uElementCore.h"
#include "ports/uPorts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TComPort;
class TInterfaceSheet;
class TShape;
class TUDPPort;

// A port's tile on the interface sheet: icon, title and the port's settings in one line. A
// click anywhere on it selects it; the Delete key removes its port.
//
// Ownership: the port owns its tile (TQXPort::Box) and destroys it with itself; the tile's
// parent widget is the sheet's tile area. The sheet outlives every tile: it takes the tiles
// from their ports before it goes. GUI thread only.
class TPortBox : public QFrame, public TPortBoxIface
{
    Q_OBJECT
public:
    static constexpr TColor NormalColor = 0xDEDEDE;
    static constexpr TColor MarkedColor = 0xE1DEC4;
    static constexpr int TileHeight = 55;

    TPortBox(TInterfaceSheet &sheet, TQXPort &port, QWidget *parent);
    ~TPortBox() override;

    // 0 the base, 1 serial, 2 UDP; also the settings page index + 1.
    int Kind = 0;
    QLabel *TitleLabel = nullptr;
    QLabel *DetailLabel = nullptr;
    TQXPort *Port = nullptr;
    QLabel *Icon = nullptr;

    void UpdateText() override {}
    void SetColor(TColor c);
    TColor Color() const { return color_; }

protected:
    void SetIcon(const QString &picture);
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TInterfaceSheet &sheet_;
    TColor color_ = NormalColor;
};

// The tile of a serial port: "COM5 | 115200 |".
class TPBCom : public TPortBox
{
    Q_OBJECT
public:
    TPBCom(TInterfaceSheet &sheet, TComPort &port, QWidget *parent);
    void UpdateText() override;
};

// The tile of a UDP port: "192.168.2.8 /15005 | 192.168.2.7 /15005 |".
class TPBUDP : public TPortBox
{
    Q_OBJECT
public:
    TPBUDP(TInterfaceSheet &sheet, TUDPPort &port, QWidget *parent);
    void UpdateText() override;
};

// The sheet of the interface mode: the port tiles stacked on the left in port-list order, and
// the settings of the selected tile's port on the right (serial or UDP page of Notebook1). A
// field writes into the port when it is left.
//
// The tile list, the marked tile (highlighted) and the selected tile (the one the settings edit)
// are the sheet's. Ports make their tiles through the hooks InstallPortHooks puts into TQXPort;
// the destructor takes them out again and destroys every remaining tile. GUI thread only.
class TInterfaceSheet : public QWidget, public TInterfaceSheetIface
{
    Q_OBJECT
public:
    static constexpr TColor SheetColor = 0xC2D9FE;
    static constexpr TColor BackgroundColor = 0xD2EAEC;
    static constexpr TColor FrameColor = 0x808080;
    static constexpr TColor PanelColor = 0xE1DEC4;
    static constexpr int TileAreaWidth = 352;
    static constexpr int MaxListedPorts = 100;

    explicit TInterfaceSheet(QWidget *parent = nullptr);
    ~TInterfaceSheet() override;

    QScrollArea *Background = nullptr;
    QFrame *PanelPB = nullptr;
    QScrollArea *ScrollBoxPB = nullptr;
    TShape *Frame = nullptr;
    QStackedWidget *Notebook1 = nullptr;
    QWidget *PageComPort = nullptr;
    QWidget *PageUDPPort = nullptr;

    QComboBox *ComboBoxPort = nullptr;
    QComboBox *ComboBoxBaudrate = nullptr;
    QComboBox *ComboBoxDatenbit = nullptr;
    QComboBox *ComboBoxParity = nullptr;
    QComboBox *ComboBoxStoppbit = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *ButtonRefresh = nullptr;

    QComboBox *ComboBoxUDPLocalIP = nullptr;
    QLineEdit *EditUDPLocalPort = nullptr;
    QComboBox *ComboBoxUDPClientIP = nullptr;
    QLineEdit *EditUDPClientPort = nullptr;

    // The serial port names the system reports, comma-separated; replaceable for tests.
    std::function<QString()> PortNames;

    // Makes new ports build their tiles here and lets RemoveAll tidy the sheet. Start-up calls
    // it once, before the first port is created.
    void InstallPortHooks();

    // Handlers.
    void BackgroundClick();
    void ComboBoxEditingDone();
    void ComPortSettingUpdate();
    void ParamsUDPPortEditingDone();
    void UDPSettingUpdate();
    void UpdatePorts() override;
    void ButtonRefreshClick();
    void Init() {}

    // Tiles.
    void Select(TPortBox &tile);
    void DeleteMarked() override;
    void ArrangeStack();
    void UpdateAllTileTexts() override;
    void AddComPort() override;
    void AddUDPPort() override;

    const std::vector<TPortBox *> &Tiles() const { return tiles_; }
    TPortBox *Marked() const { return marked_; }
    TPortBox *Selected() const { return selected_; }
    // The top of a tile in the stack: 1 for the first, then one pixel below the previous one.
    int StackTop(const TPortBox &tile) const;
    // The parent of the tiles (the tile area's content).
    QWidget *TileParent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class TPortBox;
    std::unique_ptr<TPortBoxIface> MakeTile(TQXPort &port);
    void AddTile(TPortBox *tile);
    void RemoveTile(TPortBox *tile);
    void BuildTileArea(QWidget *content);
    void BuildComPage();
    void BuildUDPPage();
    void ArrangeBackground();
    TComPort *SelectedComPort() const;
    TUDPPort *SelectedUDPPort() const;

    QWidget *backgroundContent_ = nullptr;
    QWidget *tileContent_ = nullptr;
    std::vector<TPortBox *> tiles_;
    TPortBox *marked_ = nullptr;
    TPortBox *selected_ = nullptr;
    bool hooksInstalled_ = false;
};

// The names of the system's serial ports, joined with ",".
QString SerialPortNames();
