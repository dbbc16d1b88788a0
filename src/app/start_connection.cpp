/*
 * Keeps trying to connect the ports until they stand or the trying is stopped. A failed attempt()
 * starts a single-shot timer that calls it again, and onConnectedChanged() starts the same timer
 * when a standing connection ends. Both check m_trying first, so stop() ends the cycle.
 */
#include "app/start_connection.h"

#include "app/console_sheet.h"
#include "app/main_window.h"
#include "app/sheet_selector.h"
#include "core/protocol_core.h"

namespace {
constexpr BgrColor WaitingColor = 0x00FFFF;
} // namespace

StartConnection::StartConnection(ProtocolCore &core, MainWindow &form,
                                 std::chrono::milliseconds interval)
    : m_core(core), m_form(form)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &StartConnection::attempt);
    connect(&m_core, &ProtocolCore::connectedChanged, this, &StartConnection::onConnectedChanged);
}

StartConnection::~StartConnection()
{
    // Clears the window's pointer only while it still points here, so that a successor's entry
    // survives.
    if (m_form.m_startConnection == this)
        m_form.m_startConnection = nullptr;
    m_form.m_repeatReasonsQuietly = false;
}

void StartConnection::start()
{
    m_trying = true;
    m_attempts = 0;
    m_form.m_repeatReasonsQuietly = true;
    attempt();
}

void StartConnection::stop()
{
    m_trying = false;
    m_timer.stop();
    m_form.m_repeatReasonsQuietly = false;
}

void StartConnection::attempt()
{
    // Editing never runs while connected; the user who edits wants no connection now.
    if (!m_trying || (m_form.m_sheetSelect && m_form.m_sheetSelect->editModeOn())) {
        // Ends the trying for good: leaving edit mode later does not resume it, only start() does.
        stop();
        return;
    }
    if (m_core.m_connected)
        return;
    // Counted before connecting, as connectedChanged may arrive during connectPorts() and its
    // handler reads the count: success at the third try reports 3.
    ++m_attempts;
    m_core.connectPorts();
    if (m_core.m_connected)
        return;
    m_form.showConnectStatus(WaitingColor, QString::fromUtf8(WaitingCaption));
    m_timer.start();
}

void StartConnection::onConnectedChanged(bool connected)
{
    if (!m_trying)
        return;
    if (connected) {
        if (m_attempts > 1 && m_form.m_consoleView)
            m_form.m_consoleView->addNotice(
                QStringLiteral("Verbunden nach %1 Versuchen").arg(m_attempts));
        m_attempts = 0;
        m_timer.stop();
        return;
    }
    // Ended by itself (the user's "Trennen" stops the trying first): try again. The status
    // says so once the core has shown why the connection ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the trying may have stopped before this queued call runs.
            if (m_trying && !m_core.m_connected)
                m_form.showConnectStatus(WaitingColor, QString::fromUtf8(WaitingCaption));
        },
        Qt::QueuedConnection);
    m_timer.start();
}
