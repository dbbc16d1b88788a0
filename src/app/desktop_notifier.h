#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

// Desktop notices through the freedesktop notification service on the session bus. A send never
// waits for an answer, and without a bus or a service nothing happens. GUI thread only.
class DesktopNotifier
{
public:
    // Uses the session bus, reached on the first notice.
    DesktopNotifier() = default;
    // Uses the given connection (tests run a bus of their own).
    explicit DesktopNotifier(const QDBusConnection &bus) : m_bus(bus) {}

    void notify(const QString &summary, const QString &body);

private:
    std::optional<QDBusConnection> m_bus;
};
