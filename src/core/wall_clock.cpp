/*
 * Hands out one shared clock reading the system time, built thread-safely on first use.
 */
#include "core/wall_clock.h"

namespace {
class SystemWallClock : public WallClock
{
public:
    int64_t msSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};
} // namespace

const WallClock &systemWallClock()
{
    static const SystemWallClock clock;
    return clock;
}
