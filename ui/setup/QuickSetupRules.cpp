/*
 * Turns the wizard's answers into a plan, describes that plan in words, and builds the mix from
 * it. parseLine and makePlan read the answers, summarise and outputLines show what would happen
 * without changing the engine, and build applies the plan. build resets the engine first, then
 * sets up the channels, then routes Main, then places the mixes around it, so the order of its
 * steps matters. What does not fit becomes a note, not a failure.
 */
#include "ui/setup/QuickSetupRules.h"

#include "engine/AudioEngine.h"
#include "engine/DefaultColours.h"
#include "engine/MixSettings.h"
#include "model/SessionRestore.h"

namespace cindral::quicksetup
{
namespace
{
    constexpr const char* stereoSuffix = "(stereo)";

    int countFromId (int id) { return id >= 2 ? id - 1 : 0; }

    juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

    // The words have to be lower case, since colourFor lowers the name and looks for them as they
    // stand, anywhere in it.
    struct KeywordGroup
    {
        std::initializer_list<const char*> words;
        std::uint32_t colour;
    };

    // Tried top to bottom: "Piano Mic" is a voice before it is a keyboard.
    const KeywordGroup keywordGroups[] {
        { { "vox", "vocal", "bv", "pastor", "lectern", "handheld", "speech", "choir", "mic", "mc", "host" }, 0xffd4b072 },
        { { "kick", "snare", "hat", "tom", "overhead", "drum", "ride", "perc", "cajon" }, 0xff7fa8e8 },
        { { "key", "piano", "synth", "organ", "rhodes", "pad" }, 0xffa993e0 },
        { { "bass", "guitar", "gtr", "violin", "sax", "horn", "trumpet" }, 0xffe39a6e },
        { { "playback", "track", "click", "video", "laptop", "music" }, 0xff86c79a },
    };
} // namespace

// The suffix is matched in any case and cut off, and the rest is trimmed: "Keys (Stereo)" gives
// "Keys" and stereo. `out` is untouched when the answer is false.
bool parseLine (const juce::String& line, setup::Plan::ChannelLine& out)
{
    const auto trimmed = line.trim();
    if (trimmed.isEmpty())
        return false;

    const int suffix = (int) std::strlen (stereoSuffix);
    const bool stereo = trimmed.endsWithIgnoreCase (stereoSuffix);
    const auto name = stereo ? trimmed.substring (0, juce::jmax (0, trimmed.length() - suffix)).trim() : trimmed;
    if (name.isEmpty())
        return false;

    out = { name, stereo };
    return true;
}

setup::Plan makePlan (const Answers& answers)
{
    setup::Plan plan;
    for (const auto& line : juce::StringArray::fromLines (answers.channelText))
        if (setup::Plan::ChannelLine parsed; parseLine (line, parsed))
            plan.channels.add (parsed);

    // Item ids start at 1, and a box with nothing selected gives 0; raising to 1 makes both the
    // first pair. Id 3 gives left index 2.
    plan.mainOut = juce::jmax (answers.mainOutputId, 1) - 1;
    plan.wedges = juce::jmax (answers.wedgesId, 1) - 1;
    plan.inEars = juce::jmax (answers.inEarsId, 1) - 1;
    plan.streamMix = answers.livestream;
    plan.channelCount = countFromId (answers.channelCountId);
    return plan;
}

Summary summarise (const setup::Plan& plan, int deviceInputs)
{
    int needed = 0;
    for (const auto& line : plan.channels)
        needed += line.stereo ? 2 : 1;

    // A plan count of 0 stands for the interface's own number of inputs. Both limits are then the
    // same, and the second message below can't arise.
    const int channels = plan.channelCount > 0 ? plan.channelCount : deviceInputs;
    Summary s;
    s.warn = needed > channels || needed > deviceInputs;
    s.text = juce::String (plan.channels.size()) + " channels using " + juce::String (needed) + " inputs"
             + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) + "interface: " + juce::String (deviceInputs) + " inputs";
    if (needed > channels)
        s.text << ". Choose more channels to fit them all.";
    else if (needed > deviceInputs)
        s.text << ". Some channels won't have an input yet.";
    else
        s.text << ".";
    return s;
}

juce::StringArray outputLines (const AudioEngine& engine, const setup::Plan& plan)
{
    const juce::String arrow = juce::CharPointer_UTF8 ("  \xe2\x86\x92  ");
    juce::StringArray lines;
    lines.add ("Main L/R" + arrow + engine.describeOutput (plan.mainOut, true));
    for (const auto& mix : setup::planBuses (plan, engine.numOutputs.load()))
        lines.add (mix.name + (mix.stereo ? " (stereo" : " (mono") + (mix.preFader ? ", pre-fader)" : ", post-fader)")
                   + arrow + (mix.outLeft < 0 ? juce::String ("no output left") : engine.describeOutput (mix.outLeft, mix.stereo)));
    return lines;
}

// The first match wins: "Bass Drum" finds "drum" in the second group before "bass" in the fourth
// is tried.
std::uint32_t colourFor (const juce::String& name, int channel)
{
    const auto lower = name.toLowerCase();
    for (const auto& group : keywordGroups)
        for (const auto* word : group.words)
            if (lower.contains (word))
                return group.colour;
    return session::defaultColourFor (channel);
}

juce::String deviceLine (juce::AudioIODevice* device, int inputs, int outputs)
{
    if (device == nullptr)
        return "No interface open yet.";

    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    const double rate = device->getCurrentSampleRate();
    const int buffer = device->getCurrentBufferSizeSamples();
    // A buffer of 128 samples at 48000 Hz shows as 128 * 1000 / 48000 = 2.7 ms. A rate of 0 is
    // raised to 1 so that the division stays defined.
    return device->getName() + dot + juce::String (inputs) + " inputs, " + juce::String (outputs) + " outputs" + dot
           + juce::String (rate / 1000.0, 1) + " kHz, " + juce::String (buffer) + " samples ("
           + juce::String (buffer * 1000.0 / juce::jmax (rate, 1.0), 1) + " ms per buffer)";
}

juce::StringArray build (AudioEngine& engine, const setup::Plan& plan)
{
    juce::StringArray notes;
    session::resetToDefault (engine);
    engine.setChannelCount (plan.channelCount);
    // Read back after setChannelCount, as a plan count of 0 gives no number to loop up to.
    const int channels = engine.activeChannelCount.load();
    const int inputs = engine.numInputs.load();

    juce::StringArray withoutInput;
    int c = 0;
    for (const auto& line : plan.channels)
    {
        if (c >= channels)
        {
            notes.add (quoted (line.name) + " and the channels after it didn't fit: Pondera is set to "
                       + juce::String (channels) + " channels. Choose more channels in Quick setup or with the channels button.");
            break;
        }

        auto& channel = *engine.channels[(size_t) c];
        channel.name = line.name;
        channel.colour = colourFor (line.name, c);
        // Channel c is taken to sit on input c, both counted from 0. With 8 inputs, a stereo line
        // at c = 7 also needs input 8, and 7 + 1 >= 8 puts it on the list.
        if (c + (line.stereo ? 1 : 0) >= inputs)
            withoutInput.add (line.name);

        if (line.stereo)
        {
            juce::String error;
            // The right half uses up the next channel, so a pair moves on by 2. Without a next
            // channel, or when the engine refuses, the line stays as one mono channel.
            if (c + 1 < channels && engine.setChannelStereo (c, true, error))
            {
                c += 2;
                continue;
            }
            notes.add (quoted (line.name) + " is mono: there was no second channel left for it.");
        }
        ++c;
    }

    if (! withoutInput.isEmpty())
        notes.add (withoutInput.joinIntoString (", ") + (withoutInput.size() == 1 ? " has" : " have")
                   + " no input yet: your interface has " + juce::String (inputs)
                   + " inputs. Click IN on the channel to choose one, or add inputs on the interface"
                     " (for Dante, in Dante Controller / Dante Virtual Soundcard).");

    const int outputs = engine.numOutputs.load();
    // A pair that does not fit the device falls back to the first one: left 6 with 4 outputs
    // becomes 0.
    const int left = plan.mainOut + 1 < outputs ? plan.mainOut : 0;
    settings::setOutputs (engine.mainBus, left, left + 1);

    // The mixes go round the main pair where it really is: planned around a
    // pair the device does not have, a wedge would land on Main's output.
    auto placed = plan;
    placed.mainOut = left;
    for (const auto& mix : setup::planBuses (placed, outputs))
    {
        const int place = engine.addAuxBus (mix.name, mix.stereo, mix.preFader);
        // A negative place means no bus was added, and the mixes after this one are left out as
        // well.
        if (place < 0)
            break;
        auto& bus = *engine.auxBuses[(size_t) place];
        settings::setOutputs (bus, mix.outLeft, mix.outRight);
        if (mix.outLeft < 0)
            notes.add (mix.name + " has no output yet: there weren't enough outputs left. Click the bus name to choose one.");
    }

    // Comes after the last route is set, so latency is worked out for the finished mix before
    // listeners are told.
    engine.updateLatencyCompensation();
    engine.sendChangeMessage();
    return notes;
}
} // namespace cindral::quicksetup
