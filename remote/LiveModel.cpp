/*
 * Works out the derived parts of the live state and turns the whole of it into one JSON object.
 * setScenes finds the current and next scene names from a list and an index. setHealth picks a
 * level and a text from the caller's inputs and from the cpu and latency already in the model, so
 * those two must be set before it is called. toJson takes the fields as they stand, so a stale
 * health text or scene name goes out unchanged.
 */
#include "remote/LiveModel.h"

#include "reading/JsonText.h"

#include <cmath>

namespace cindral
{
namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    // The var shares ownership of the reference-counted object, which goes when the last var
    // holding it does.
    return juce::var (o);
}
} // namespace

// Half-way cases go to the even neighbour (the default rounding mode), so a
// fader of -6.25 dB reads -6.2 and the phone shows what a desk would.
double LiveModel::roundedTo (double value, double scale) noexcept
{
    if (! std::isfinite (value))
        return 0.0;
    return std::nearbyint (value * scale) / scale;
}

juce::String LiveModel::toJson() const
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) channels.size());

    // The colour goes out as six hex digits after the "#", without its alpha. Scale 10 keeps one
    // decimal of the fader and scale 1000 three of the level, so 0.12345 becomes 0.123.
    for (const auto& c : channels)
        list.add (object ({ { "i", c.i },
                            { "name", c.name },
                            { "colour", "#" + c.colour.toDisplayString (false) },
                            { "mute", c.mute },
                            { "stereo", c.stereo },
                            { "fader", roundedTo ((double) c.fader, 10.0) },
                            { "plugins", c.plugins },
                            { "level", roundedTo ((double) c.level, 1000.0) } }));

    const auto state = object ({
        { "app", "Pondera" },
        { "session", session },
        { "engineer", engineer },
        { "scene", object ({ { "index", sceneIndex }, { "count", sceneCount }, { "name", sceneName }, { "next", nextScene } }) },
        { "desk", object ({ { "available", deskAvailable }, { "through", deskThrough }, { "name", deskName } }) },
        { "health", object ({ { "level", healthLevel }, { "text", healthText }, { "cpu", cpu }, { "latency", latency } }) },
        { "channels", list },
    });

    return reading::toJson (state);
}

// With three scenes, current 2 gives the last name and an empty nextScene, while current -1 gives
// an empty sceneName and the first name as next.
void LiveModel::setScenes (const juce::StringArray& names, int current)
{
    sceneCount = names.size();
    sceneIndex = current;
    sceneName = {};
    nextScene = {};

    // Compared unsigned so that -1 (nothing recalled yet) names no scene but
    // makes the first one next.
    if ((unsigned) sceneIndex < (unsigned) sceneCount)
        sceneName = names[sceneIndex];
    if ((unsigned) (sceneIndex + 1) < (unsigned) sceneCount)
        nextScene = names[sceneIndex + 1];
}

double LiveModel::clampCpu (double load) noexcept
{
    if (load < 0.0)
        return 0.0;
    return load <= 1.0 ? load : 1.0;  // a NaN fails both tests and counts as full
}

juce::String LiveModel::loadLine() const
{
    // Half-way cases go to the even neighbour here too: a cpu of 0.125 gives 12.5 and shows as
    // 12%.
    return "CPU " + juce::String ((int) std::nearbyint (cpu * 100.0)) + "%  " + juce::String (latency, 1) + " ms";
}

void LiveModel::setHealth (const HealthInputs& in)
{
    if (! in.deviceOpen)
    {
        healthLevel = "bad";
        healthText = "No audio interface";
    }
    else if (in.outputsHeld)
    {
        healthLevel = "bad";
        healthText = "Outputs held: the desk isn't connected";
    }
    else if (in.faultedPlugins > 0)
    {
        healthLevel = "warn";
        healthText = juce::String (in.faultedPlugins)
                     + (in.faultedPlugins == 1 ? " plugin was" : " plugins were")
                     + " switched off after a problem";
    }
    else if (cpu > 0.8)
    {
        // The test is strict, so a load of exactly 0.8 still counts as good.
        healthLevel = "warn";
        healthText = "CPU high  " + loadLine();
    }
    else
    {
        healthLevel = "ok";
        healthText = "All good  " + loadLine();
    }
}
} // namespace cindral
