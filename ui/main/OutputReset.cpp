#include "ui/main/OutputReset.h"

#include "engine/AudioEngine.h"

namespace cindral::outputreset
{
juce::String mixName (bool stereo, int place)
{
    return juce::String (stereo ? "Mix " : "Wedge ") + juce::String ((place + 1) % 10);
}

void outputsOneToOne (AudioEngine& engine, int deviceOutputs)
{
    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    for (int i = 0; i < count; ++i)
    {
        auto& ch = *engine.channels[(size_t) i];
        if (ch.pairedRight.load())
            continue;
        const int input = ch.input.load();
        const int source = ch.noInput.load() || input < 0 ? i : input;
        const int width = ch.outWidth.load();
        const bool stereo = width == 2 || (width == 0 && ch.stereo.load());
        const int first = stereo ? (source & ~1) : source;
        ch.directOut.store (first + (stereo ? 1 : 0) < deviceOutputs ? first : -1);
        ch.directOutPre.store (true);
        ch.toMain.store (false);
    }
    engine.mainBus.outLeft.store (-1);
    engine.mainBus.outRight.store (-1);
}
} // namespace cindral::outputreset
