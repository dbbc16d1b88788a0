#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/instrument_core.h"
#include "editing/mode_parts.h"
#include "ports/port.h"
#include "ports/serial_port.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimer;
class QStackedWidget;
class SerialPort;
class InterfaceSheet;
class PollPanel;
class ChannelSharingPanel;
class TopicMapPanel;
class MqttPort;
class TcpPort;
class RectangleShape;
class ReplayPort;
class UdpPort;

// A port's tile on the interface sheet: icon, title and the port's settings in one line. A
// click anywhere on it selects it; the Delete key removes its port.
//
// Ownership: the port owns its tile (Port::Box) and destroys it with itself; the tile's
// parent widget is the sheet's tile area. The sheet outlives every tile: it takes the tiles
// from their ports before it goes. GUI thread only.
class PortTile : public QFrame, public PortTileInterface
{
    Q_OBJECT
public:
    static constexpr BgrColor NormalColor = 0xDEDEDE;
    static constexpr BgrColor MarkedColor = 0xE1DEC4;
    static constexpr int TileHeight = 55;

    PortTile(InterfaceSheet &sheet, Port &port, QWidget *parent);
    ~PortTile() override;

    // 0 the base, 1 serial, 2 UDP, 3 MQTT, 4 TCP, 5 replay; also the settings page index + 1.
    int m_kind = 0;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
    Port *m_port = nullptr;
    QLabel *m_icon = nullptr;
    // The link health in small print right of the title, left-aligned in two lines: the state
    // line (the failure, a wait for the device or silence, in colour; else bytes and sends) and
    // the frame counters in the normal text colour. The tile's tooltip has every figure.
    QLabel *m_stateLabel = nullptr;
    QLabel *m_healthLabel = nullptr;
    // The least left edge of the two lines; a short title leaves them more room.
    static constexpr int HealthLeft = 150;

    void updateText() override {}
    // Shows the port's counters, silence and failure; datagrams adds the UDP counter.
    void updateHealth(bool datagrams);
    void setColor(BgrColor c);
    BgrColor color() const { return m_color; }

protected:
    void setIcon(const QString &picture);
    InterfaceSheet &sheet() const { return m_sheet; }
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    InterfaceSheet &m_sheet;
    BgrColor m_color = NormalColor;
};

// The tile of a serial port: "COM5 | 115200 |".
class SerialPortTile : public PortTile
{
    Q_OBJECT
public:
    SerialPortTile(InterfaceSheet &sheet, SerialPort &port, QWidget *parent);
    void updateText() override;
};

// The tile of a UDP port: "192.168.2.8 /15005 | 192.168.2.7 /15005 |".
class UdpPortTile : public PortTile
{
    Q_OBJECT
public:
    UdpPortTile(InterfaceSheet &sheet, UdpPort &port, QWidget *parent);
    void updateText() override;
};

// The tile of a broker port: "localhost:1883 | pultaro/geraet |" and the link health like the
// other tiles (the reason of a failure in red).
class MqttPortTile : public PortTile
{
    Q_OBJECT
public:
    MqttPortTile(InterfaceSheet &sheet, MqttPort &port, QWidget *parent);
    void updateText() override;
};

// The tile of a TCP port: "192.168.2.7:4001 |" for a client, "Server 0.0.0.0:4001 |" for a
// server (with the number of peers while connected), and the link health like the other tiles.
class TcpPortTile : public PortTile
{
    Q_OBJECT
public:
    TcpPortTile(InterfaceSheet &sheet, TcpPort &port, QWidget *parent);
    void updateText() override;
};

// The tile of a replay port: "nacht.cap.gz | ×10 | 01:02:03,456 |" and the link health.
class ReplayPortTile : public PortTile
{
    Q_OBJECT
public:
    ReplayPortTile(InterfaceSheet &sheet, ReplayPort &port, QWidget *parent);
    void updateText() override;
};

// The sheet of the interface mode: the port tiles stacked on the left in port-list order, and
// the settings of the selected tile's port on the right (serial or UDP page of Notebook1). A
// field writes into the port when it is left.
//
// The tile list, the marked tile (highlighted) and the selected tile (the one the settings edit)
// are the sheet's. Ports make their tiles through the hooks installPortHooks puts into Port;
// the destructor takes them out again and destroys every remaining tile. GUI thread only.
class InterfaceSheet : public QWidget, public InterfaceSheetInterface
{
    Q_OBJECT
public:
    static constexpr BgrColor SheetColor = 0xC2D9FE;
    static constexpr BgrColor BackgroundColor = 0xD2EAEC;
    static constexpr BgrColor FrameColor = 0x808080;
    static constexpr BgrColor PanelColor = 0xE1DEC4;
    static constexpr int TileAreaWidth = 352;
    static constexpr int MaxListedPorts = 100;
    // The settings notebook right of the tiles; wide enough for the window's design width.
    static constexpr int NotebookWidth = 546;

    explicit InterfaceSheet(QWidget *parent = nullptr);
    ~InterfaceSheet() override;

    QScrollArea *m_background = nullptr;
    QFrame *m_tileArea = nullptr;
    QScrollArea *m_tileScrollArea = nullptr;
    RectangleShape *m_frame = nullptr;
    QStackedWidget *m_ribbon = nullptr;
    QWidget *m_pageSerialPort = nullptr;
    QWidget *m_pageUdpPort = nullptr;
    QWidget *m_pageMqttPort = nullptr;
    QWidget *m_pageTcpPort = nullptr;
    QWidget *m_pageReplayPort = nullptr;

    QComboBox *m_portBox = nullptr;
    QComboBox *m_baudRateBox = nullptr;
    QComboBox *m_dataBitsBox = nullptr;
    QComboBox *m_parityBox = nullptr;
    QComboBox *m_stopBitsBox = nullptr;
    // Seconds without a frame before the status turns yellow; one per page.
    QSpinBox *m_serialSilenceBox = nullptr;
    QSpinBox *m_udpSilenceBox = nullptr;
    // The requests each kind's page shows for the selected port ("Abfragen").
    PollPanel *m_serialPollPanel = nullptr;
    PollPanel *m_udpPollPanel = nullptr;
    PollPanel *m_mqttPollPanel = nullptr;
    PollPanel *m_tcpPollPanel = nullptr;
    // The broker port's sharing with other programs.
    ChannelSharingPanel *m_mqttSharePanel = nullptr;
    TopicMapPanel *m_mqttTopicMapPanel = nullptr;
    QPlainTextEdit *m_helpText = nullptr;
    QPushButton *m_buttonRefresh = nullptr;

    QComboBox *m_localIpBox = nullptr;
    QLineEdit *m_localPortEdit = nullptr;
    QComboBox *m_remoteIpBox = nullptr;
    QLineEdit *m_remotePortEdit = nullptr;

    QLineEdit *m_mqttHostEdit = nullptr;
    QLineEdit *m_mqttPortEdit = nullptr;
    QLineEdit *m_mqttClientIdEdit = nullptr;
    QLineEdit *m_mqttUserEdit = nullptr;
    QLineEdit *m_mqttPasswordEdit = nullptr;
    QCheckBox *m_mqttTlsBox = nullptr;
    QLineEdit *m_mqttCaFileEdit = nullptr;
    QPushButton *m_mqttCaFileButton = nullptr;
    QLineEdit *m_mqttSubscribeEdit = nullptr;
    QLineEdit *m_mqttPublishEdit = nullptr;
    QComboBox *m_mqttQosBox = nullptr;
    QLineEdit *m_mqttKeepAliveEdit = nullptr;
    QCheckBox *m_mqttForwardBox = nullptr;
    QSpinBox *m_mqttSilenceBox = nullptr;
    QLabel *m_mqttStateLabel = nullptr;
    // Shown while changed settings wait for the next connect.
    QLabel *m_mqttPendingLabel = nullptr;

    // "Modus": "Verbinden (Client)" or "Warten (Server)"; "Rechner" is the
    // client's, "Adresse" the server's, "Port" both.
    QComboBox *m_tcpModeBox = nullptr;
    QLineEdit *m_tcpHostEdit = nullptr;
    QLineEdit *m_tcpPortEdit = nullptr;
    QLineEdit *m_tcpListenIpEdit = nullptr;
    QSpinBox *m_tcpSilenceBox = nullptr;

    QLineEdit *m_replayFileEdit = nullptr;
    QPushButton *m_replayFileButton = nullptr;
    QComboBox *m_replaySpeedBox = nullptr;
    QSpinBox *m_replaySilenceBox = nullptr;
    QPushButton *m_replayPauseButton = nullptr;
    QSlider *m_replaySlider = nullptr;
    QLabel *m_replayTimeLabel = nullptr;
    QLabel *m_replayClockLabel = nullptr;
    QLabel *m_replayStateLabel = nullptr;
    // Follows the replay while its page is shown.
    QTimer *m_replayTimer = nullptr;

    // The capture of every frame, below the settings notebook and always shown.
    QFrame *m_capturePanel = nullptr;
    QCheckBox *m_captureBox = nullptr;
    QLineEdit *m_captureFileEdit = nullptr;
    QPushButton *m_captureFileButton = nullptr;
    QLabel *m_captureStateLabel = nullptr;
    QTimer *m_captureTimer = nullptr;

    // The serial port names the system reports as the "Port" field takes them, comma-separated;
    // replaceable for tests.
    std::function<QString()> m_portNames;
    // The serial devices the "Port" list offers outside Windows; replaceable for tests.
    std::function<std::vector<SerialDeviceEntry>()> m_serialDevices;

    // Makes new ports build their tiles here and lets removeAll tidy the sheet. Start-up calls
    // it once, before the first port is created.
    void installPortHooks();

    // Handlers.
    void backgroundClick();
    void comboBoxEditingDone();
    void serialPortSettingUpdate();
    void paramsUdpPortEditingDone();
    void udpSettingUpdate();
    void paramsMqttPortEditingDone();
    void mqttSettingUpdate();
    // The state of the broker link of the selected port, when that port's tile changed.
    void mqttStateUpdate(const MqttPort &port);
    void onMqttCaFileClicked();
    void paramsTcpPortEditingDone();
    void tcpSettingUpdate();
    void replaySettingUpdate();
    void paramsReplayPortEditingDone();
    void onReplayFileClicked();
    void onReplayPauseClicked();
    void onReplaySliderReleased();
    // Position, time and state of the selected replay port.
    void replayStateUpdate();
    // The capture panel from the settings and the capture's state.
    void captureUpdate();
    void onCaptureToggled(bool on);
    void onCaptureFileEdited();
    void onCaptureFileClicked();
    void updatePorts() override;
    // Outside Windows: the "Port" list offers the devices found, each with its description
    // and serial number as tooltip; the text in the field stays as it is. On Windows the
    // list is COM1 to COM20.
    void fillPortBox();
    void onRefreshClicked();
    void init() {}

    // Tiles.
    void select(PortTile &tile);
    void deleteMarked() override;
    void arrangeStack();
    void updateAllTileTexts() override;
    void addSerialPort() override;
    void addUdpPort() override;
    void addMqttPort() override;
    void addTcpPort() override;
    void addReplayPort() override;

    const std::vector<PortTile *> &tiles() const { return m_tiles; }
    PortTile *marked() const { return m_marked; }
    PortTile *selected() const { return m_selected; }
    // The top of a tile in the stack: 1 for the first, then one pixel below the previous one.
    int stackTop(const PortTile &tile) const;
    // The parent of the tiles (the tile area's content).
    QWidget *tileParent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class PortTile;
    std::unique_ptr<PortTileInterface> makeTile(Port &port);
    void addTile(PortTile *tile);
    void removeTile(PortTile *tile);
    void buildTileArea(QWidget *content);
    void buildSerialPage();
    void buildUdpPage();
    void buildMqttPage();
    void buildTcpPage();
    // "Rechner" for a client, "Adresse" for a server: the other field is disabled.
    void enableTcpFields();
    void buildReplayPage();
    void buildCapturePanel(QWidget *content);
    void arrangeBackground();
    SerialPort *selectedSerialPort() const;
    UdpPort *selectedUdpPort() const;
    MqttPort *selectedMqttPort() const;
    TcpPort *selectedTcpPort() const;
    ReplayPort *selectedReplayPort() const;

    QWidget *m_backgroundContent = nullptr;
    QWidget *m_tileContent = nullptr;
    std::vector<PortTile *> m_tiles;
    PortTile *m_marked = nullptr;
    PortTile *m_selected = nullptr;
    bool m_hooksInstalled = false;
};

// The names of the system's serial ports, joined with ",".
QString serialPortNames();
