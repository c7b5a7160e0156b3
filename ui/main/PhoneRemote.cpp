// The phone remote's state as the window keeps it for the server.

#include "ui/main/PhoneRemote.h"

#include "engine/AudioEngine.h"
#include "ui/main/MainSettings.h"

#include <algorithm>

namespace cindral
{
namespace
{
    constexpr float activityFall = 0.8f;
    constexpr float activitySignal = 0.00316f;   // about -50 dBFS
}

void PhoneRemote::usePin()
{
    const auto stored = settings != nullptr ? settings->getValue ("remote.pin") : juce::String();
    const auto choice = mainsettings::choosePin (stored);
    if (choice.isNew && settings != nullptr)
        settings->setValue ("remote.pin", choice.pin);
    remoteServer.setPin (choice.pin);
}

juce::String PhoneRemote::state() const
{
    const juce::ScopedLock sl (liveJsonLock);
    return liveJson;
}

void PhoneRemote::publish (const LiveModel& model)
{
    // Built before the lock is taken, and the old text is freed after it is released, so a server
    // thread in state() waits only for the swap.
    auto json = model.toJson();
    const juce::ScopedLock sl (liveJsonLock);
    liveJson.swapWith (json);
}

bool PhoneRemote::updateActivity()
{
    const int count = juce::jlimit (0, (int) channelActivity.size(), engine.activeChannelCount.load());
    bool active = false;
    for (int i = 0; i < count; ++i)
    {
        auto& level = channelActivity[(size_t) i];
        // exchange() reads the peak and clears it in one step, so a peak written in between is not
        // lost. With no new signal a level of 1.0 falls to 0.8, then 0.64, and drops under
        // activitySignal on the 26th call.
        level = std::max (level * activityFall, engine.channels[(size_t) i]->peak.exchange (0.0f));
        active = active || level > activitySignal;
    }
    return active;
}

float PhoneRemote::activity (int channel) const
{
    return channel >= 0 && channel < (int) channelActivity.size() ? channelActivity[(size_t) channel] : 0.0f;
}
} // namespace cindral
