#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A plug-in that does what a test tells it to.

    Chosen by parameters (and so by state) while running:
      "Gain" (dB), "Mode" (Pass, NaN, Huge, Busy, Hang, Crash, Segfault, Print),
      "Latency" (samples: really delays the audio and reports it),
      "Busy Share" (share of the block's duration spent spinning in Busy mode),
      "Trap" (None, Crash On Prepare, Hang On Prepare, Crash On State, Hang On State,
              Slow State, Slow Prepare: a state call, or a prepare, that takes 500 ms),
      "Key Mix" (0: main input only, 1: sidechain input only),
    and ninety-four plain controls with known names and texts.

    Chosen by the environment before loading, since no parameter exists yet then:
      PONDERA_TEST_PLUGIN_ON_LOAD = crash | segfault | hang
      PONDERA_TEST_PLUGIN_CHANNELS = the main bus width by default (1..32, default 2)
      PONDERA_TEST_PLUGIN_FIXED_LAYOUT = 1: refuses any other main bus width
      PONDERA_TEST_PLUGIN_PREPARE_MS = milliseconds every prepareToPlay takes (0..10000)
*/
class TestPluginProcessor : public juce::AudioProcessor
{
public:
    enum Mode { pass, nan, huge, busy, hang, crash, segfault, print };
    enum Trap { none, crashOnPrepare, hangOnPrepare, crashOnState, hangOnState, slowState, slowPrepare };
    static constexpr int slowCallMs = 500;

    TestPluginProcessor();
    ~TestPluginProcessor() override = default;

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

private:
    static BusesProperties makeBuses();
    void applyTrap (Trap when);
    void updateLatency();
    void delay (juce::AudioBuffer<float>& buffer, int channels, int samples);

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterChoice* mode = nullptr;
    juce::AudioParameterInt* latency = nullptr;
    juce::AudioParameterFloat* busyShare = nullptr;
    juce::AudioParameterChoice* trap = nullptr;
    juce::AudioParameterFloat* keyMix = nullptr;

    int fixedWidth = 0;  ///< the only main bus width accepted; 0 accepts any
    int prepareMilliseconds = 0;  ///< how long each prepare takes, to stand for a slow plug-in
    double currentRate = 48000.0;
    juce::AudioBuffer<float> delayLine;
    int delayWrite = 0;
    int activeLatency = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPluginProcessor)
};
