/*
 * Implements a plug-in that passes, delays, spoils or stalls audio on command, and can crash or
 * hang while loading, preparing, processing or handling state. The constructor obeys the
 * environment first and registers the parameters after that. prepareToPlay sizes the delay line
 * that processBlock needs, and each block then goes through key mix, delay, gain and the chosen
 * mode, in that order. The state calls save and restore the parameters by ID, so a saved state can
 * also carry a trap or a mode.
 */
#include "TestPluginProcessor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
// Bounds both the Latency parameter and the delay line's size, so the two cannot drift apart.
constexpr int maxLatency = 20000;
// Equals the number of special parameters added before the plain ones, which makes "p6" the
// parameter at index 6.
constexpr int firstPlainControl = 6;
constexpr int parameterCount = 100;

// Never returns. It sleeps between turns, so a hang does not load a core the way Busy mode does.
void hangForever()
{
    for (;;)
        juce::Thread::sleep (50);
}

// A crash on command must reach the host as the signal a real faulty plug-in
// raises, also when this plug-in is built with sanitizers: their report and
// exit would look like a clean worker exit instead.
__attribute__ ((no_sanitize ("address", "undefined", "thread")))
void crashNow (bool segfault)
{
    if (segfault)
    {
        // The volatile access keeps the optimiser from dropping a write that has no visible use.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    std::abort();
}

// Text that is no number reads as 0 and becomes 1, and 64 becomes 32. The buses and fixedWidth
// both take their width from here, so they agree.
int defaultChannels()
{
    if (const char* value = std::getenv ("PONDERA_TEST_PLUGIN_CHANNELS"))
        return juce::jlimit (1, 32, std::atoi (value));
    return 2;
}
} // namespace

// Runs while the base class is being constructed, before this class's members exist, so it has to
// be static. The sidechain must stay input bus 1, the index used by the layout check and
// processBlock. It starts disabled.
TestPluginProcessor::BusesProperties TestPluginProcessor::makeBuses()
{
    const auto main = juce::AudioChannelSet::canonicalChannelSet (defaultChannels());
    return BusesProperties()
        .withInput ("Input", main, true)
        .withOutput ("Output", main, true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

TestPluginProcessor::TestPluginProcessor() : AudioProcessor (makeBuses())
{
    if (const char* fixed = std::getenv ("PONDERA_TEST_PLUGIN_FIXED_LAYOUT"); fixed != nullptr && juce::String (fixed) == "1")
        fixedWidth = defaultChannels();

    if (const char* slow = std::getenv ("PONDERA_TEST_PLUGIN_PREPARE_MS"))
        prepareMilliseconds = juce::jlimit (0, 10000, std::atoi (slow));

    // Comes before the parameters are added, so a commanded failure strikes during construction.
    // Any other text loads normally.
    if (const char* onLoad = std::getenv ("PONDERA_TEST_PLUGIN_ON_LOAD"))
    {
        const juce::String what (onLoad);
        if (what == "crash")    crashNow (false);
        if (what == "segfault") crashNow (true);
        if (what == "hang")     hangForever();
    }

    // addParameter hands ownership to the base class; the member pointers only refer to the
    // parameters and must not be deleted here.
    addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain",
                                                        juce::NormalisableRange<float> (-60.0f, 12.0f, 0.1f), 0.0f,
                                                        juce::AudioParameterFloatAttributes().withLabel ("dB")));
    // The order must match enum Mode, because processBlock switches on the index: "Busy" is entry
    // 3, as is busy.
    addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode",
                                                         juce::StringArray { "Pass", "NaN", "Huge", "Busy", "Hang", "Crash", "Segfault", "Print" }, 0));
    addParameter (latency = new juce::AudioParameterInt ({ "latency", 1 }, "Latency", 0, maxLatency, 0,
                                                         juce::AudioParameterIntAttributes().withLabel ("smp")));
    addParameter (busyShare = new juce::AudioParameterFloat ({ "busy", 1 }, "Busy Share",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    // The order must match enum Trap, because applyTrap compares the index with it.
    addParameter (trap = new juce::AudioParameterChoice ({ "trap", 1 }, "Trap",
                                                         juce::StringArray { "None", "Crash On Prepare", "Hang On Prepare", "Crash On State", "Hang On State",
                                                                             "Slow State", "Slow Prepare" }, 0));
    addParameter (keyMix = new juce::AudioParameterFloat ({ "keymix", 1 }, "Key Mix",
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));

    // Plain controls with names and texts that tests can predict from the index alone.
    for (int i = firstPlainControl; i < parameterCount; ++i)
    {
        // The remainder picks the kind: 6 gives "Level 6", 7 "Count 7", 8 "Switch 8" and 9 "Choice
        // 9". Saved states use these IDs as attribute names, so renaming one loses its stored
        // value.
        const juce::ParameterID id { "p" + juce::String (i), 1 };
        switch (i % 4)
        {
            case 0: addParameter (new juce::AudioParameterBool (id, "Switch " + juce::String (i), false)); break;
            case 1: addParameter (new juce::AudioParameterChoice (id, "Choice " + juce::String (i), juce::StringArray { "Low", "Mid", "High" }, 1)); break;
            case 2: addParameter (new juce::AudioParameterFloat (id, "Level " + juce::String (i),
                                                                 juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB"))); break;
            default: addParameter (new juce::AudioParameterInt (id, "Count " + juce::String (i), 0, 10, 5)); break;
        }
    }
}

juce::AudioProcessorEditor* TestPluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TestPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Input and output must be equal, so the later width test on the input covers both.
    if (in != out || in.isDisabled() || in.size() > 32)
        return false;

    if (fixedWidth > 0 && in.size() != fixedWidth)
        return false;

    // A disabled sidechain has size 0 and passes too.
    if (layouts.inputBuses.size() > 1)
        return layouts.inputBuses[1].size() <= 2;

    return true;
}

// Acts only when `when` is the trap currently selected. Callers therefore name each trap that
// belongs to their call, and at most one of them fires.
void TestPluginProcessor::applyTrap (Trap when)
{
    if (trap->getIndex() != when)
        return;

    switch (when)
    {
        case crashOnPrepare:
        case crashOnState: crashNow (false); break;
        case hangOnPrepare:
        case hangOnState: hangForever(); break;
        case slowState:
        case slowPrepare: juce::Thread::sleep (slowCallMs); break;
        case none: break;
    }
}

// Keeps the delay applied to the audio equal to the latency reported to the host.
void TestPluginProcessor::updateLatency()
{
    activeLatency = latency->get();
    setLatencySamples (activeLatency);
}

void TestPluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    applyTrap (crashOnPrepare);
    applyTrap (hangOnPrepare);
    applyTrap (slowPrepare);

    if (prepareMilliseconds > 0)
        juce::Thread::sleep (prepareMilliseconds);

    currentRate = sampleRate;
    // The line is longer than the largest latency, so a read position never wraps onto newer
    // audio. A block size of 512 gives 20000 + 512 + 1 = 20513 samples.
    delayLine.setSize (juce::jmax (1, getTotalNumOutputChannels()), maxLatency + juce::jmax (1, maximumBlockSize) + 1);
    delayLine.clear();
    delayWrite = 0;
    updateLatency();
}

void TestPluginProcessor::delay (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    const int length = delayLine.getNumSamples();
    for (int i = 0; i < samples; ++i)
    {
        // Adding length keeps the left side of the remainder from going negative: at write
        // position 5, latency 100 and length 20513, the read position is 20418.
        const int read = (delayWrite - activeLatency + length) % length;
        for (int ch = 0; ch < channels; ++ch)
        {
            // The input must be stored before the next line overwrites it in the same buffer.
            delayLine.setSample (ch, delayWrite, buffer.getSample (ch, i));
            buffer.setSample (ch, i, delayLine.getSample (ch, read));
        }
        // Moves on only after all channels are done, since they share one write position.
        delayWrite = (delayWrite + 1) % length;
    }
}

void TestPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int samples = buffer.getNumSamples();
    const int mainChannels = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels());

    // A moved Latency parameter takes effect at the start of a block. The line is not cleared, so
    // the read position jumps.
    if (latency->get() != activeLatency)
        updateLatency();

    // The key arrives in the channels after the main bus's.
    if (const float mix = keyMix->get(); mix > 0.0f && getBusCount (true) > 1 && getBus (true, 1)->isEnabled())
    {
        const int keyStart = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        const int keyChannels = getBus (true, 1)->getNumberOfChannels();
        for (int ch = 0; ch < mainChannels && keyChannels > 0; ++ch)
        {
            // The last key channel serves any main channels beyond the key's width, so a mono key
            // feeds them all.
            const int key = keyStart + juce::jmin (ch, keyChannels - 1);
            if (key >= buffer.getNumChannels())
                break;
            // A crossfade: a mix of 0.25 keeps 0.75 of the main input and adds 0.25 of the key.
            buffer.applyGain (ch, 0, samples, 1.0f - mix);
            buffer.addFrom (ch, 0, buffer, key, 0, samples, mix);
        }
    }

    // Without a prepared line that is wide enough and longer than the block, the audio goes on
    // undelayed.
    if (activeLatency > 0 && delayLine.getNumChannels() >= mainChannels && samples < delayLine.getNumSamples())
        delay (buffer, mainChannels, samples);

    // The bottom of the range, -60 dB, counts as silence and gives a gain of 0. Gain comes before
    // the mode, so NaN and Huge output is not scaled by it.
    buffer.applyGain (0, samples, juce::Decibels::decibelsToGain (gain->get(), -60.0f));

    switch (mode->getIndex())
    {
        case nan:
            for (int ch = 0; ch < mainChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(), samples);
            break;
        case huge:
            for (int ch = 0; ch < mainChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 5000.0f, samples);
            break;
        case busy:
        {
            // The share is of the block's real-time length: 0.5 of 480 samples at 48000 Hz spins
            // for 5 ms.
            const double seconds = busyShare->get() * samples / currentRate;
            const auto until = juce::Time::getHighResolutionTicks()
                             + (juce::int64) (seconds * (double) juce::Time::getHighResolutionTicksPerSecond());
            while (juce::Time::getHighResolutionTicks() < until) {}
            break;
        }
        case hang: hangForever(); break;
        case crash: crashNow (false); break;
        case segfault: crashNow (true); break;
        case print:
        {
            // Each line is 1024 bytes with its newline, so 64 of them put 65536 bytes on stdout
            // per block.
            static const std::string line (1023, 'x');
            for (int i = 0; i < 64; ++i)
                std::printf ("%s\n", line.c_str());
            std::fflush (stdout);
            break;
        }
        default: break;
    }

    // Channels beyond the main output carry nothing.
    for (int ch = mainChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, samples);
}

void TestPluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // A selected state trap fires before anything is written to the destination.
    applyTrap (crashOnState);
    applyTrap (hangOnState);
    applyTrap (slowState);

    juce::XmlElement state ("PonderaTestPlugin");
    // Stores normalised values from 0 to 1, which setValueNotifyingHost expects on the way back.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            state.setAttribute (withId->paramID, parameter->getValue());
    copyXmlToBinary (state, destination);
}

void TestPluginProcessor::setStateInformation (const void* data, int size)
{
    // Foreign or unreadable data changes no parameter and springs no trap.
    auto state = getXmlFromBinary (data, size);
    if (state == nullptr || ! state->hasTagName ("PonderaTestPlugin"))
        return;

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (state->hasAttribute (withId->paramID))
                parameter->setValueNotifyingHost ((float) state->getDoubleAttribute (withId->paramID));

    // Checked after the restore, so a state that carries "Crash On State" crashes the very call
    // that loads it.
    applyTrap (crashOnState);
    applyTrap (hangOnState);
    applyTrap (slowState);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestPluginProcessor();
}
