#pragma once

#include <QFrame>

class QPushButton;
class QTableWidget;
class Port;

// The panel "Abfragen" of a port's settings page: the requests the port sends by itself while
// connected, one row each with the text and its period in ms. An edited row is written to the
// port at once; a period that is not a number goes back to the one the port keeps. GUI thread
// only; the interface sheet shows the selected port in it and clears it before a port goes.
class PollPanel : public QFrame
{
public:
    PollPanel(QWidget *page, const char *name, int left, int top, int width, int height);

    void showPort(Port *port);
    Port *port() const { return m_port; }

    QTableWidget *m_table;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;

private:
    void fillTable();
    void takeTable();
    void onAddClicked();
    void onRemoveClicked();

    Port *m_port = nullptr;
    bool m_filling = false;
};
