/*
 * Keeps one frame and a ticker that sends copies of it while mayRepeat holds. The frame is stored
 * and the ticker started by hold, onTimeout tests the gate again before each copy, and release
 * stops the ticker but keeps the frame. Each repeater enters itself in a shared list, through
 * which setEditMode releases them all.
 */
#include "instruments/send_repeater.h"

#include <algorithm>
#include <vector>

#include "core/protocol_core.h"
#include "instruments/app_context.h"

namespace {
bool g_editMode = false;

std::vector<SendRepeater *> &allRepeaters()
{
    static std::vector<SendRepeater *> list;
    return list;
}
} // namespace

SendRepeater::SendRepeater(QObject *parent) : QObject(parent)
{
    setProtocolCore(appProtocolCore());
    allRepeaters().push_back(this);
}

SendRepeater::~SendRepeater()
{
    auto &list = allRepeaters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void SendRepeater::setProtocolCore(ProtocolCore *core)
{
    if (core == m_core && m_coreConnection)
        return;
    // Without this, a disconnect of the former core would still end holds that run on the new one.
    disconnect(m_coreConnection);
    m_core = core;
    if (m_core)
        m_coreConnection =
            connect(m_core, &ProtocolCore::connectedChanged, this, [this](bool connected) {
                if (!connected)
                    release();
            });
}

void SendRepeater::setPeriodMs(int32_t ms)
{
    m_periodMs = std::clamp(ms, 0, MaxPeriodMs);
    if (m_periodMs == 0)
        release();
}

bool SendRepeater::mayRepeat() const
{
    return m_periodMs > 0 && !g_editMode && m_core && m_core->m_connected;
}

void SendRepeater::hold(std::string frame)
{
    // A core set after this repeater was made (start-up order of tests) is taken on first use.
    if (!m_core)
        setProtocolCore(appProtocolCore());
    m_frame = std::move(frame);
    m_repeats = 0;
    if (!mayRepeat()) {
        m_ticker.stop();
        return;
    }
    m_ticker.start(m_periodMs);
}

void SendRepeater::release()
{
    m_ticker.stop();
}

void SendRepeater::onTimeout()
{
    // The core may have been deleted since the hold; the QPointer is then null, and this test
    // keeps the send below from using it.
    if (!mayRepeat()) {
        release();
        return;
    }
    ++m_repeats;
    if (m_send)
        m_send(m_frame);
    else
        m_core->send(m_frame);
}

void SendRepeater::setEditMode(bool on)
{
    g_editMode = on;
    if (on)
        for (SendRepeater *r : allRepeaters())
            r->release();
}

bool SendRepeater::editMode()
{
    return g_editMode;
}
