/*
 * Answers host name lookups from a shared table and asks the system on a detached thread. The
 * first caller for a name enters a pending answer and starts the thread; callers that come
 * meanwhile find that entry and wait for the same result. The thread fills in the entry and wakes
 * the waiters. One mutex guards the table, the resolver and the generation.
 */
#include "ports/host_lookup.h"

#include <QHostInfo>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QHostAddress systemLookup(const QString &name)
{
    for (const QHostAddress &a : QHostInfo::fromName(name).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return {};
}

struct Answer
{
    bool pending = true;
    QHostAddress address;
    Clock::time_point until;
    // Tells a lookup started before setResolver that its answer is no longer wanted.
    unsigned generation = 0;
};

struct Lookups
{
    std::mutex mutex;
    std::condition_variable done;
    std::map<QString, Answer> answers;
    HostLookup::Resolver resolver = systemLookup;
    unsigned generation = 0;
};

// Never destroyed: a detached lookup may still end after main has returned.
Lookups &lookups()
{
    static auto *l = new Lookups;
    return *l;
}

} // namespace

QHostAddress HostLookup::resolve(const QString &name, std::chrono::milliseconds wait)
{
    Lookups &l = lookups();
    std::unique_lock lock(l.mutex);
    auto it = l.answers.find(name);
    // An address found at second 0 serves until second 60, a failure only until second 5; then the
    // name is looked up anew. A pending entry has no end time yet and stays.
    if (it != l.answers.end() && !it->second.pending && Clock::now() >= it->second.until) {
        l.answers.erase(it);
        it = l.answers.end();
    }
    if (it == l.answers.end()) {
        it = l.answers.emplace(name, Answer{true, {}, {}, l.generation}).first;
        std::thread([name, resolver = l.resolver, generation = l.generation] {
            // Runs without the mutex, so a slow name does not hold up callers asking for another
            // one.
            const QHostAddress address = resolver(name);
            Lookups &l = lookups();
            std::lock_guard lock(l.mutex);
            const auto entry = l.answers.find(name);
            if (entry == l.answers.end() || entry->second.generation != generation)
                return;
            entry->second.pending = false;
            entry->second.address = address;
            entry->second.until = Clock::now() + (address.isNull() ? FailureKept : FoundKept);
            l.done.notify_all();
        }).detach();
    }
    l.done.wait_for(lock, wait, [&] {
        const auto entry = l.answers.find(name);
        // A missing entry ends the wait too: setResolver has cleared the table, and the caller
        // gets a null address.
        return entry == l.answers.end() || !entry->second.pending;
    });
    const auto entry = l.answers.find(name);
    return entry != l.answers.end() && !entry->second.pending ? entry->second.address
                                                              : QHostAddress();
}

void HostLookup::setResolver(Resolver resolver)
{
    Lookups &l = lookups();
    std::lock_guard lock(l.mutex);
    l.resolver = resolver ? std::move(resolver) : Resolver(systemLookup);
    l.answers.clear();
    ++l.generation;
    l.done.notify_all();
}
