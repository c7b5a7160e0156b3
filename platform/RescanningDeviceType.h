#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform
{
/** A device type that looks for devices only when told the machine changed.

    Linux's device types do not notice devices coming and going: JUCE's ALSA
    type lists cards once per object and never again, and its JACK type opens
    and closes a client of the server on every scan. This one stands in front
    of such a type under the same name: scanIfStale() costs nothing until
    markStale() says the list may have changed, and then scans once (a fresh
    inner type when `recreate` is set, since a used ALSA type will not look
    again). An explicit scanForDevices() (the audio settings page) always
    looks. Message thread only, like every device type. */
class RescanningDeviceType : public juce::AudioIODeviceType,
                             private juce::AudioIODeviceType::Listener
{
public:
    using Factory = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

    enum class Recreate { no, yes };

    /** `first` is the inner type to start with (its name is this type's);
        `makeInner` makes the next ones. */
    RescanningDeviceType (std::unique_ptr<juce::AudioIODeviceType> first, Factory makeInner, Recreate recreate);
    ~RescanningDeviceType() override;

    /** The next scanIfStale() looks again. */
    void markStale() noexcept { stale = true; }

    /** Scans when the list may have changed since the last scan; true when it did. */
    bool scanIfStale();

    /** How many times the inner type was asked to scan (for tests and benchmarks). */
    int scanCount() const noexcept { return scans; }

    /** Tells the device manager listening to this type that its list changed
        (the manager then closes a current device that is no longer listed). */
    void announceChange() { callDeviceChangeListeners(); }

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }
    void replaceInner();

    Factory factory;
    Recreate recreate;
    std::unique_ptr<juce::AudioIODeviceType> inner;
    // Types that made devices which may still be open: an ALSA type frees
    // the library's global configuration when it is deleted.
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> retired;
    bool stale = true;
    int scans = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RescanningDeviceType)
};

/** Adds the rescanning ALSA and JACK types (JackDeviceType) to a device
    manager that has no types yet, in JUCE's own order, so that they replace
    JUCE's defaults. */
void addRescanningDeviceTypes (juce::AudioDeviceManager& manager);
} // namespace platform
