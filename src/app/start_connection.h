#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class MainWindow;
class ProtocolCore;

// The connection asked for on the command line: made at start and tried again every second, as
// a serial line that waits for its device is, until it stands; a connection that ends by itself
// later is tried again the same way. "Trennen" and the edit mode end the trying. While it waits
// the status says so in yellow with the reason in its tooltip; the console gets each reason once
// and a line when the connection stands after all.
//
// Owned by the start-up, destroyed before the protocol core and the window. GUI thread only.
class StartConnection : public QObject
{
public:
    static constexpr std::chrono::milliseconds RetryInterval{1000};
    static constexpr const char *WaitingCaption = "Warte auf Verbindung …";

    StartConnection(ProtocolCore &core, MainWindow &form,
                    std::chrono::milliseconds interval = RetryInterval);
    ~StartConnection() override;

    // The first attempt, at once.
    void start();
    // The user ended the connection: no further attempt.
    void stop();
    bool trying() const { return m_trying; }
    // Attempts since the connection last stood.
    int attempts() const { return m_attempts; }

private:
    void attempt();
    void onConnectedChanged(bool connected);

    ProtocolCore &m_core;
    MainWindow &m_form;
    QTimer m_timer;
    bool m_trying = false;
    int m_attempts = 0;
};
