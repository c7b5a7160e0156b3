#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
/** A processor that does nothing but what a test overrides: the quiet
    answers to everything else JUCE asks of a processor or plug-in instance. */
template <typename Base = juce::AudioProcessor>
class StubProcessor : public Base
{
public:
    using Base::Base;

    const juce::String getName() const override { return "Stub"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using Base::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A plug-in with a second input bus: what the engine counts as taking a sidechain. */
class KeyedPlugin : public StubProcessor<juce::AudioPluginInstance>
{
public:
    KeyedPlugin()
        : StubProcessor (BusesProperties()
                             .withInput ("In", juce::AudioChannelSet::stereo())
                             .withInput ("Sidechain", juce::AudioChannelSet::stereo())
                             .withOutput ("Out", juce::AudioChannelSet::stereo())) {}
    void fillInPluginDescription (juce::PluginDescription&) const override {}
};
} // namespace testing_support
