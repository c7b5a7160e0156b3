/*
 * Rebuilds the output routing in one pass over the active channels, in index order. A channel's
 * input decides which output it wants, and a map of the outputs already claimed decides whether it
 * gets it, so the lower channel index wins. mixName() stands apart and only builds a label.
 */
#include "ui/main/OutputReset.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

#include <map>

namespace cindral::outputreset
{
juce::String mixName (bool stereo, int place)
{
    return juce::String (stereo ? "Mix " : "Wedge ") + juce::String ((place + 1) % 10);
}

juce::StringArray outputsOneToOne (AudioEngine& engine, int deviceOutputs)
{
    juce::StringArray notes;
    std::map<int, juce::String> taken;   // device output -> the channel returning on it
    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    for (int i = 0; i < count; ++i)
    {
        auto& ch = *engine.channels[(size_t) i];
        if (ch.pairedRight.load())
            continue;
        const int input = ch.input.load();
        // A channel without an input falls back to its own index: index 3 returns on output index
        // 3, which the notes call output 4.
        const int source = ch.noInput.load() || input < 0 ? i : input;
        const bool stereo = leavesAsPair (ch.outWidth.load(), ch.stereo.load());
        // Clearing the lowest bit starts a pair on an even index: source 5 gives outputs 4 and 5.
        const int first = stereo ? (source & ~1) : source;
        const int last = first + (stereo ? 1 : 0);
        const auto name = ch.name.isNotEmpty() ? ch.name : "Channel " + juce::String (i + 1);

        int direct = last < deviceOutputs ? first : -1;
        if (direct >= 0)
        {
            for (int o : { first, last })
                if (const auto it = taken.find (o); it != taken.end())
                {
                    notes.add (name + " has no output: output " + juce::String (o + 1) + " already carries " + it->second);
                    direct = -1;
                    break;
                }
            // Claimed only once both outputs have proved free, so a refused channel blocks none
            // after it.
            if (direct >= 0)
                taken[first] = taken[last] = name;
        }
        settings::setDirectOut (ch, direct);
        settings::setDirectOutPre (ch, true);
        settings::setToMain (ch, false);
    }
    settings::clearOutputs (engine.mainBus);
    return notes;
}
} // namespace cindral::outputreset
