#pragma once

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>

// Looks up the host names of the UDP settings without holding the caller up for long.
//
// A name is looked up on a thread of its own; the caller waits for it at most as long as it
// says. A lookup that takes longer goes on in the background, and its result serves the next
// caller: a name that resolves slowly fails one "Verbinden" and is there for the next. Answers
// are kept for a while, found addresses longer than failures, so that a name is not looked up
// again at every send.
//
// Thread-safe; any thread may ask. The lookup threads are detached: a lookup cannot be
// cancelled, and nobody waits for one longer than it wants to.
class HostLookup
{
public:
    // How long a found address and a failure are kept.
    static constexpr std::chrono::seconds FoundKept{60};
    static constexpr std::chrono::seconds FailureKept{5};

    // The system's lookup by default: the first IPv4 address of the name, a null address when
    // there is none.
    using Resolver = std::function<QHostAddress(const QString &name)>;

    // The IPv4 address of a host name; a null address when the name is unknown or its lookup
    // has not ended within wait.
    static QHostAddress resolve(const QString &name, std::chrono::milliseconds wait);

    // Tests: replaces the system's lookup (an empty function restores it) and forgets every
    // kept answer.
    static void setResolver(Resolver resolver);
};
