#include "model/SessionRestore.h"

#include "engine/AudioEngine.h"
#include "engine/DefaultColours.h"
#include "model/SafeValues.h"
#include "model/SessionIds.h"

namespace cindral::session
{
namespace
{
    constexpr int lastDevicePosition = maxDeviceChannels - 1;

    float levelOf (const juce::ValueTree& e, const juce::Identifier& name, double fallback)
    {
        return (float) safe::number (e.getProperty (name), safe::minLevelDb, safe::maxLevelDb, fallback);
    }

    bool flagOf (const juce::ValueTree& e, const juce::Identifier& name, bool fallback)
    {
        return e.getProperty (name, fallback);
    }
} // namespace

void restoreChannelSettings (AudioEngine& engine, int index, const juce::ValueTree& e)
{
    auto& ch = *engine.channels[(size_t) index];

    if (e.hasProperty (ids::name))
        ch.name = e.getProperty (ids::name).toString();
    if (e.hasProperty (ids::colour))
        ch.colour = (std::uint32_t) e.getProperty (ids::colour).toString().getHexValue32();

    ch.trimDb.store ((float) safe::number (e.getProperty (ids::trimDb), safe::minTrimDb, safe::maxTrimDb, 0.0));
    ch.faderDb.store (levelOf (e, ids::faderDb, 0.0));
    ch.pan.store ((float) safe::number (e.getProperty (ids::pan), -1.0, 1.0, 0.0));
    ch.mute.store (flagOf (e, ids::mute, false));
    ch.solo.store (flagOf (e, ids::solo, false));
    ch.toMain.store (flagOf (e, ids::toMain, true));
    ch.directOut.store (safe::choice (e.getProperty (ids::directOut), -1, lastDevicePosition, -1));
    ch.directOutPre.store (flagOf (e, ids::directPre, false));
    ch.deskChannel.store (safe::integer (e.getProperty (ids::deskChannel), 0, 1 << 20, 0));
    ch.group.store (safe::choice (e.getProperty (ids::group), -1, numAuxBuses - 1, -1));
    ch.focus.store (safe::choice (e.getProperty (ids::focus), 0, 6, 0));
    ch.recallSafe.store (flagOf (e, ids::recallSafe, false));
    ch.armed.store (flagOf (e, ids::armed, false));
    ch.input.store (safe::choice (e.getProperty (ids::input), -1, lastDevicePosition, -1));
    ch.noInput.store (flagOf (e, "noInput", false));
    ch.crowdDepthDb.store ((float) safe::number (e.getProperty ("crowdDepthDb"), 0.0, 30.0, 10.0));
    ch.crowdLiftDb.store ((float) safe::number (e.getProperty ("crowdLiftDb"), 0.0, 6.0, 0.0));
    ch.crowdKey.store (safe::integer (e.getProperty ("crowdKey"), -1, 1, -1));

    if (e.hasProperty (ids::sends))
    {
        const auto pieces = juce::StringArray::fromTokens (e.getProperty (ids::sends).toString(), ",", {});
        for (int k = 0; k < pieces.size() && k < numAuxBuses; ++k)
            ch.sends[(size_t) k].store ((float) safe::level (pieces[k].getDoubleValue(), -60.0));
    }
}

void restoreBusSettings (Bus& bus, const juce::ValueTree& e)
{
    if (e.hasProperty (ids::name))
        bus.name = e.getProperty (ids::name).toString();

    bus.stereo.store (flagOf (e, ids::stereo, true));
    bus.preFader.store (flagOf (e, ids::preFader, true));
    bus.faderDb.store (levelOf (e, ids::faderDb, 0.0));
    bus.mute.store (flagOf (e, ids::mute, false));
    bus.outLeft.store (safe::choice (e.getProperty (ids::outLeft), -1, lastDevicePosition, bus.isMain ? 0 : -1));
    bus.outRight.store (safe::choice (e.getProperty (ids::outRight), -1, lastDevicePosition, bus.isMain ? 1 : -1));
    bus.group.store (flagOf (e, ids::group, false));
    bus.input.store (safe::choice (e.getProperty (ids::input), -2, lastDevicePosition, -2));
}

void resetChannel (AudioEngine& engine, int index)
{
    auto& ch = *engine.channels[(size_t) index];

    ch.chain.clearInserts();
    ch.chain.fxOff.store (false);
    ch.name = "Input " + juce::String (index + 1);
    ch.colour = defaultColourFor (index);
    ch.trimDb.store (0.0f);
    ch.faderDb.store (0.0f);
    ch.pan.store (0.0f);
    ch.mute.store (false);
    ch.solo.store (false);
    ch.toMain.store (true);
    ch.directOut.store (-1);
    ch.directOutPre.store (false);
    ch.outWidth.store (0);
    ch.deskChannel.store (0);
    ch.group.store (-1);
    ch.focus.store (0);
    ch.stereo.store (false);
    ch.pairedRight.store (false);
    ch.recallSafe.store (false);
    ch.armed.store (false);
    ch.input.store (-1);
    ch.noInput.store (false);
    ch.crowdDepthDb.store (10.0f);
    ch.crowdLiftDb.store (0.0f);
    ch.crowdKey.store (-1);
    ch.chain.setBusChannels (1);
    for (auto& s : ch.sends)
        s.store (-60.0f);
}
} // namespace cindral::session
