/*
 * Turns the strips read from a networked desk into the engine's own channels, and finds the desk's
 * name for a given device input. Each strip is first shifted to 0-based numbering. The engine's
 * channels are then cleared of stereo links, resized and filled in one pass, with a running record
 * index that moves on by two for a stereo strip. Whatever doesn't fit the interface becomes a note
 * in the result instead of stopping the pass. The bus outputs are cleared last, and listeners are
 * told once at the end.
 */
#include "desk/DeskMirror.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

namespace cindral::autoroute
{
HostStrip HostStrip::from (const wing::Strip& s)
{
    // Channel stays 1-based because it is shown and stored as the desk's own number. A desk input
    // or output of 0 becomes -1, which mirror() treats as not on this interface.
    return { s.channel, s.name, s.listensTo - 1, s.listensStereo, s.returnsOn - 1, s.returnsStereo };
}

namespace
{
    juce::String outputsText (int first, bool stereo)
    {
        // Takes a 0-based output and shows it 1-based: first = 2 gives "outputs 3-4" in stereo and
        // "output 3" in mono.
        return stereo ? "outputs " + juce::String (first + 1) + "-" + juce::String (first + 2)
                      : "output " + juce::String (first + 1);
    }

    /** The strip already returning on `first` or `last`, or empty. */
    juce::String takenBy (const std::map<int, juce::String>& taken, int first, int last)
    {
        for (int o : { first, last })
            if (const auto it = taken.find (o); it != taken.end())
                return it->second;
        // An empty result means both outputs are free, so the names stored in `taken` must not be
        // empty; mirror() sees to that with its "Ch n" fallback.
        return {};
    }
} // namespace

MirrorResult mirror (AudioEngine& engine, const std::vector<wing::Strip>& strips, int inputs, int outputs)
{
    MirrorResult result;
    std::vector<HostStrip> hostStrips;
    hostStrips.reserve (strips.size());
    int wanted = 0;
    for (const auto& s : strips)
    {
        hostStrips.push_back (HostStrip::from (s));
        wanted += s.listensStereo ? 2 : 1;
    }
    // Counted in channel records, not strips: two stereo strips and a mono one want 5. An empty
    // desk still leaves one channel.
    const int count = hostStrips.empty() ? 1 : juce::jmin (wanted, numChannelRecords);

    juce::String error;
    // Old stereo links go before the count changes, so that the new strips can pair up from
    // different positions than the old ones did.
    for (int i = numChannelRecords - 1; i >= 0; --i)
        if (engine.channels[(size_t) i]->stereo.load())
            engine.setChannelStereo (i, false, error);
    engine.setChannelCount (count);

    // Which strip returns on each device output so far.
    std::map<int, juce::String> taken;
    int f = 0;
    bool overflow = false;
    for (const auto& strip : hostStrips)
    {
        if (f >= numChannelRecords)
        {
            result.notes.add ("Not enough strips for desk channel " + juce::String (strip.channel));
            overflow = true;
            break;
        }
        if (strip.stereo)
        {
            error.clear();
            if (! engine.setChannelStereo (f, true, error))
                result.notes.add (error);
        }

        auto& ch = *engine.channels[(size_t) f];
        const auto name = strip.name.isNotEmpty() ? strip.name : "Ch " + juce::String (strip.channel);
        ch.name = name;
        settings::setDeskChannel (ch, strip.channel);

        // A stereo strip needs its right input on the interface too: with 8 inputs, input 7 fits
        // in mono but not in stereo, since 7 + 1 is not below 8. A strip that doesn't fit falls
        // back to the channel's own input.
        const bool inputFits = strip.input >= 0 && strip.input + (strip.stereo ? 1 : 0) < inputs;
        settings::setInput (ch, inputFits ? strip.input : storedNumber (ChannelInput::own));
        settings::setNoInput (ch, false);
        if (! inputFits)
            result.notes.add (name + ": input " + juce::String (strip.input + 1) + " isn't on this interface");

        engine.setChannelOutputWidth (f, strip.outputStereo == strip.stereo ? OutWidth::followsInput : (strip.outputStereo ? OutWidth::stereo : OutWidth::mono));

        // Clearing the lowest bit moves a stereo return to the start of its pair: output 3 becomes
        // 2, covering 2 and 3. An output of -1 becomes -2, so the test for o < 0 still catches it.
        const int o = strip.outputStereo ? (strip.output & ~1) : strip.output;
        const int last = o + (strip.outputStereo ? 1 : 0);
        int direct = -1;
        if (o < 0 || last >= outputs)
        {
            result.notes.add (name + ": output " + juce::String (strip.output + 1) + " isn't on this interface");
        }
        else if (const auto clash = takenBy (taken, o, last); clash.isNotEmpty())
        {
            result.notes.add (name + ": " + outputsText (o, strip.outputStereo)
                              + (strip.outputStereo ? " already carry " : " already carries ") + clash
                              + ", so it doesn't return");
        }
        else
        {
            direct = o;
            // Both sides are claimed, so a later mono return on the right output clashes as well.
            // In mono `o` and `last` are the same key.
            taken[o] = taken[last] = name;
            ++result.returning;
        }
        settings::setDirectOut (ch, direct);
        settings::setDirectOutPre (ch, true);
        settings::setToMain (ch, false);

        ++result.made;
        f += strip.stereo ? 2 : 1;
    }

    if (! overflow)
        for (int i = f; i < numChannelRecords; ++i)
        {
            settings::clearDirectOut (*engine.channels[(size_t) i]);
            settings::setDeskChannel (*engine.channels[(size_t) i], 0);
        }

    settings::clearOutputs (engine.mainBus);
    settings::setBusInput (engine.mainBus, BusInput::nothing);
    for (auto& bus : engine.auxBuses)
        if (bus != nullptr && bus->active.load())
            settings::clearOutputs (*bus);
    engine.sendChangeMessage();
    return result;
}

bool deskNameFor (const std::map<int, juce::String>& names, int input, bool stereo, juce::String& name)
{
    auto it = names.find (input + 1);
    if (it == names.end() && stereo)
        it = names.find (input + 2);
    if (it == names.end())
        return false;
    name = it->second;
    // The suffix goes whichever side the name came from, so "Vox R" becomes "Vox". A name that is
    // nothing but " R" ends up empty, and the result is still true.
    if (stereo && name.endsWith (" R"))
        name = name.length() < 3 ? juce::String() : name.dropLastCharacters (2);
    return true;
}
} // namespace cindral::autoroute
