#pragma once

#include "platform/SerialWorker.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <map>
#include <memory>

namespace platform
{
struct JackClientState;

/** The JACK server as one device type, with every call that talks to the
    server made on a thread of the type's own.

    JUCE 7's JACK device opens its client on the message thread and closes it
    there too, so a server that hangs (stopped, or swamped on a busy machine)
    freezes the window for as long as it hangs; and its shutdown callback
    closes the device from JACK's own thread while the message thread may be
    closing it as well, which ends in a client used after it was freed.

    Here the message thread only asks: a scan or an open is waited on for a
    short while and otherwise finishes on the worker (an open then counts as
    done, and a device whose open later fails says so through isOpen()); a
    close never waits for the server. The worker runs one job at a time, so
    a close posted after an open follows it. JACK's shutdown notice only
    sets a flag; the client is closed by the worker, after the notice and
    never twice. */
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    /** What one scan of the server found. */
    struct Scan
    {
        juce::StringArray inputs, outputs;                     ///< client names with ports to read from / play to
        std::map<juce::String, juce::StringArray> sources, sinks;   ///< each client's full port names
        double sampleRate = 0.0;
        int blockSize = 0;
    };

    /** How long the message thread waits for a scan or an open before it
        leaves it to the worker. */
    static constexpr int waitMs = 100;

    JackDeviceType();
    ~JackDeviceType() override;

    /** Looks at the server on the worker and waits up to waitMs for the
        answer; a later answer that changes the list tells the listeners. */
    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** The client name this process's devices register under. */
    static const char* clientName();

private:
    struct PendingScan;
    void adopt (PendingScan& scan);

    std::shared_ptr<SerialWorker> worker;
    Scan last;
    std::shared_ptr<PendingScan> pending;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};

/** One JACK client of this process, opened and closed on the type's worker. */
class JackDevice : public juce::AudioIODevice
{
public:
    JackDevice (std::shared_ptr<SerialWorker> worker, const juce::String& inputName, const juce::String& outputName,
                const JackDeviceType::Scan& scan);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return shortNames (sinks); }
    juce::StringArray getInputChannelNames() override { return shortNames (sources); }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    /** Starts the client on the worker and waits up to JackDeviceType::waitMs:
        an error known by then is returned, otherwise the open goes on there. */
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    /** Never waits for the server: the client is closed on the worker. */
    void close() override;
    /** False once the open failed or the server shut the client down. */
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

    /** The server told the client it shut it down (it died or went away). */
    bool serverShutItDown() const;
    /** The client's open is still waiting for the server. */
    bool stillOpening() const;

    const juce::String inputName, outputName;

private:
    static juce::StringArray shortNames (const juce::StringArray& ports);
    void setCallback (juce::AudioIODeviceCallback* newCallback);

    std::shared_ptr<SerialWorker> worker;
    juce::StringArray sources, sinks;
    double sampleRate;
    int blockSize;
    juce::BigInteger activeInputs, activeOutputs;
    std::shared_ptr<JackClientState> client;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};
} // namespace platform
