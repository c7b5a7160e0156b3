// Asking the device for all of its channels, through the device manager.

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
/** An interface with a given number of channels that remembers how often it was opened. */
class WideDevice : public juce::AudioIODevice
{
public:
    WideDevice (int channels, int& opens) : juce::AudioIODevice ("Wide", "Wide Test"), count (channels), openCount (opens) {}

    juce::StringArray getOutputChannelNames() override { return names(); }
    juce::StringArray getInputChannelNames() override { return names(); }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    // Keeps both masks exactly as requested, without cutting them to the channel count, so the
    // active-channel getters show what the manager asked for. Rate and buffer size are ignored,
    // and the empty string returned means success.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        ++openCount;
        activeIns = ins;
        activeOuts = outs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so this device never delivers an audio block; only its open state
    // and channel masks matter here.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Serves both directions, so inputs and outputs always have the same count. The length of this
    // list is how a JUCE device tells how many channels it has.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (int i = 0; i < count; ++i)
            result.add ("Ch " + juce::String (i + 1));
        return result;
    }

    int count;
    int& openCount;
    bool opened = false, playing = false;
    juce::BigInteger activeIns, activeOuts;
};

// Offers one fixed device for both directions. The open counter is passed by reference into each
// device it creates, so the count carries on when the manager replaces one device object with
// another.
class WideDeviceType : public juce::AudioIODeviceType
{
public:
    WideDeviceType (int channels, int& opens) : juce::AudioIODeviceType ("Wide Test"), count (channels), openCount (opens) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Wide" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    // The caller takes ownership of the new device, as JUCE expects.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new WideDevice (count, openCount); }

private:
    int count;
    int& openCount;
};
} // namespace

TEST (EnableChannels, AWideDeviceGetsItsFirst128ChannelsAndIsThenLeftAlone)
{
    // The first case has more channels than the limit, 160 against 128; the second has fewer, so
    // all 6 are expected.
    for (const auto& [channels, expected] : { std::pair { 160, 128 }, std::pair { 6, 6 } })
    {
        AudioEngine engine;
        engine.enableAllChannels();  // no device: nothing to do

        int opens = 0;
        engine.deviceManager.addAudioDeviceType (std::make_unique<WideDeviceType> (channels, opens));
        engine.deviceManager.setCurrentAudioDeviceType ("Wide Test", true);
        // Opened for both directions, with the two channels a default set-up asks for.
        auto setup = engine.deviceManager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = "Wide";
        // With these flags left on, the manager would choose the channels itself and ignore the
        // two masks set below.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels.setRange (0, 2, true);
        setup.outputChannels.setRange (0, 2, true);
        ASSERT_TRUE (engine.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        auto* device = engine.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);

        engine.enableAllChannels();
        // Fetched again because a new set-up may replace the device object, which would leave the
        // earlier pointer dangling.
        device = engine.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), expected);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), expected);
        // Together with the count this proves the channels are contiguous from the first: 128 set
        // bits with the highest at 127 leave no gap.
        EXPECT_EQ (device->getActiveInputChannels().getHighestBit(), expected - 1);

        // Compared with a snapshot, not a fixed number, because the set-up above has already
        // opened the device.
        const int opensBefore = opens;
        engine.enableAllChannels();
        EXPECT_EQ (opens, opensBefore) << "a device that already has every channel is not restarted";
    }
}
