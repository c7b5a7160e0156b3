#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace testing_support
{
/** What one test audio device offers. */
struct TestDeviceDescription
{
    juce::String name;
    juce::StringArray inputNames;      ///< one name per device input channel
    juce::StringArray outputNames;     ///< one name per device output channel
    double sampleRate = 48000.0;
    int bufferSize = 256;
};

/** "prefix 1", "prefix 2", ... */
juce::StringArray numberedNames (const juce::String& prefix, int count);

/** An audio interface without hardware: it opens with the channels asked for,
    reports its channel names and, once started, processes a block only when a
    test asks it to (processBlock), on the calling thread. */
class TestAudioDevice : public juce::AudioIODevice
{
public:
    TestAudioDevice (const TestDeviceDescription& described, const juce::String& typeName);
    ~TestAudioDevice() override;

    juce::StringArray getOutputChannelNames() override { return described.outputNames; }
    juce::StringArray getInputChannelNames() override { return described.inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return { described.sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { described.bufferSize }; }
    int getDefaultBufferSize() override { return described.bufferSize; }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return described.bufferSize; }
    double getCurrentSampleRate() override { return described.sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Runs one block through the started callback: `inputs` holds one channel
        per active input, `outputs` receives one channel per active output.
        False when the device is not playing. */
    bool processBlock (const juce::AudioBuffer<float>& inputs, juce::AudioBuffer<float>& outputs);

    /** How many times the device was opened. */
    int openCount = 0;

private:
    TestDeviceDescription described;
    bool opened = false;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type of named test devices that a test can add and remove while
    the device manager runs, as interfaces are plugged in and out. */
class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Pondera Test Devices";

    TestAudioDeviceType();

    /** Adds (or replaces) a device and tells the device manager the list changed. */
    void addDevice (const TestDeviceDescription& described);

    /** Removes a device by name and tells the device manager the list changed. */
    void removeDevice (const juce::String& name);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return devices.empty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

private:
    std::vector<TestDeviceDescription> devices;
};

/** Registers a TestAudioDeviceType with the manager (once) and returns it. */
TestAudioDeviceType& testDeviceTypeOf (juce::AudioDeviceManager& manager);

/** Adds a device to the manager's test type and opens it with the given active
    channels (bit sets over the device's channels). Returns the error, or empty. */
juce::String openTestDevice (juce::AudioDeviceManager& manager, const TestDeviceDescription& described,
                             const juce::BigInteger& activeInputs, const juce::BigInteger& activeOutputs);

/** The manager's current device when it is a test device, else null. */
TestAudioDevice* currentTestDevice (juce::AudioDeviceManager& manager);
} // namespace testing_support
