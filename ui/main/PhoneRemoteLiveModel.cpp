// The live model: the snapshot that the volunteer view shows and the phone
// remote serves, built from the engine, the settings and the strips.

#include "ui/main/PhoneRemote.h"

#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "ui/WingPanel.h"

namespace cindral
{
LiveModel PhoneRemote::liveModel() const
{
    LiveModel model;
    model.session = window.sessionName();

    juce::StringArray names;
    for (int i = 0; i < engine.sceneManager.getNumScenes(); ++i)
        if (auto* scene = engine.sceneManager.getScene (i))
            names.add (scene->name);
    model.setScenes (names, engine.sceneManager.getCurrentIndex());

    model.engineer = ! window.mixLocked();

    if (settings != nullptr)
    {
        model.deskAvailable = WingPanel::isSetUp (*settings);
        model.deskName = WingPanel::lastDeskName (*settings);
        model.deskThrough = settings->getBoolValue ("remote.deskThrough", true);
    }

    auto* device = engine.deviceManager.getCurrentAudioDevice();
    model.cpu = LiveModel::clampCpu (engine.deviceManager.getCpuUsage());

    // The round trip a listener hears: the plug-in delay every channel is
    // lined up to, plus the interface's own way in and out.
    double samples = engine.latencyCompensation.load() ? (double) engine.latencyTotal.load() : 0.0;
    if (device != nullptr)
        samples += device->getOutputLatencyInSamples() + device->getInputLatencyInSamples();
    const double rate = engine.sampleRate.load();
    model.latency = rate > 0.0 ? samples * 1000.0 / rate : 0.0;

    model.setHealth ({ device != nullptr, engine.outputsHeld.load(), engine.countFaultedPlugins() });

    // In strip order: a stereo pair's right half has no strip, so it is not listed.
    const auto shown = window.shownChannels();
    model.channels.reserve (shown.size());
    for (const int i : shown)
    {
        if (i < 0 || i >= (int) engine.channels.size())
            continue;
        const auto& ch = *engine.channels[(size_t) i];
        LiveModel::Channel c;
        c.i = i;
        c.name = ch.name;
        c.colour = juce::Colour (ch.colour);
        c.mute = ch.mute.load();
        c.stereo = ch.stereo.load();
        c.level = activity (i);
        c.fader = ch.faderDb.load();
        c.plugins = ch.chain.getNumSlots();
        model.channels.push_back (c);
    }
    return model;
}
} // namespace cindral
