#pragma once

#include <QFrame>

class MqttPort;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The panel "Für andere Programme" of the broker port's page: which channels are published on
// topics of their own, how often, retained or not, and their announcement for Home Assistant.
// A changed field is written to the port at once. GUI thread only; the interface sheet shows
// the selected port in it and clears it before a port goes.
class ChannelSharingPanel : public QFrame
{
public:
    ChannelSharingPanel(QWidget *page, int left, int top, int width, int height);

    void showPort(MqttPort *port);
    MqttPort *port() const { return m_port; }

    QLineEdit *m_channelsEdit;
    QLineEdit *m_prefixEdit;
    QSpinBox *m_intervalBox;
    QCheckBox *m_retainBox;
    QCheckBox *m_discoveryBox;
    QLineEdit *m_discoveryPrefixEdit;

private:
    void takeFields();
    void markChannelList();

    MqttPort *m_port = nullptr;
    bool m_filling = false;
};

// The panel "Themen → Kanäle": one row per topic filter with its channel, the key path into a
// JSON payload (empty: the payload itself) and whether the channel takes it as text. An edited
// row is written to the port at once; a channel that is no number keeps the one before.
class TopicMapPanel : public QFrame
{
public:
    TopicMapPanel(QWidget *page, int left, int top, int width, int height);

    void showPort(MqttPort *port);
    MqttPort *port() const { return m_port; }

    QTableWidget *m_table;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;

private:
    void fillTable();
    void takeTable();
    void onAddClicked();
    void onRemoveClicked();

    MqttPort *m_port = nullptr;
    bool m_filling = false;
};
