/*
 * Wraps one JUCE device type and passes the device manager's queries on to it. Until a first scan
 * has run, name lists are empty and indexes are -1; createDevice runs that scan itself if need be.
 * With Recreate::yes, later scans swap in a fresh inner type from the factory, while Recreate::no
 * scans the same one again. ALSA is registered the first way, JACK the second.
 */
#include "platform/RescanningDeviceType.h"

#include "platform/JackDevice.h"

namespace platform
{
RescanningDeviceType::RescanningDeviceType (std::unique_ptr<juce::AudioIODeviceType> first, Factory makeInner, Recreate shouldRecreate)
    : juce::AudioIODeviceType (first != nullptr ? first->getTypeName() : juce::String()),
      factory (std::move (makeInner)),
      recreate (shouldRecreate),
      inner (std::move (first))
{
    if (inner != nullptr)
        inner->addListener (this);
}

RescanningDeviceType::~RescanningDeviceType()
{
    if (inner != nullptr)
        inner->removeListener (this);
}

void RescanningDeviceType::replaceInner()
{
    if (inner != nullptr)
    {
        inner->removeListener (this);
        // Moved aside rather than destroyed here; with the listener gone, it no longer reports
        // changes to this wrapper.
        retired.push_back (std::move (inner));
    }
    inner = factory();
    // JACK's device reports a change of its connected ports through its type.
    if (inner != nullptr)
        inner->addListener (this);
}

bool RescanningDeviceType::scanIfStale()
{
    if (! stale)
        return false;
    scanForDevices();
    return true;
}

void RescanningDeviceType::scanForDevices()
{
    // Cleared before the scan, so a mark set while it runs survives for the next scanIfStale().
    stale = false;
    if (recreate == Recreate::yes && scans > 0)
        replaceInner();
    // A factory that gave nothing leaves scans unchanged, so under Recreate::yes the next scan
    // asks it again.
    if (inner == nullptr)
        return;
    inner->scanForDevices();
    ++scans;
}

juce::StringArray RescanningDeviceType::getDeviceNames (bool wantInputNames) const
{
    return inner != nullptr && scans > 0 ? inner->getDeviceNames (wantInputNames) : juce::StringArray();
}

int RescanningDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return inner != nullptr && scans > 0 ? inner->getDefaultDeviceIndex (forInput) : -1;
}

int RescanningDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return inner != nullptr && scans > 0 ? inner->getIndexOfDevice (device, asInput) : -1;
}

bool RescanningDeviceType::hasSeparateInputsAndOutputs() const
{
    return inner != nullptr && inner->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* RescanningDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (inner == nullptr)
        return nullptr;
    // With scans at 0 this cannot replace inner, so the null check above still holds afterwards.
    if (scans == 0)
        scanForDevices();
    return inner->createDevice (outputDeviceName, inputDeviceName);
}

void addRescanningDeviceTypes (juce::AudioDeviceManager& manager)
{
    using Type = std::unique_ptr<juce::AudioIODeviceType>;
    if (Type alsa { juce::AudioIODeviceType::createAudioIODeviceType_ALSA() })
        manager.addAudioDeviceType (std::make_unique<RescanningDeviceType> (
            std::move (alsa), [] { return Type (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()); },
            RescanningDeviceType::Recreate::yes));
    // Our own JACK type: JUCE's waits on the server on the message thread.
    manager.addAudioDeviceType (std::make_unique<RescanningDeviceType> (
        std::make_unique<JackDeviceType>(), [] { return Type (std::make_unique<JackDeviceType>()); },
        RescanningDeviceType::Recreate::no));
}
} // namespace platform
