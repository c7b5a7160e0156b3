/*
 * Audio devices without hardware, which a juce::AudioDeviceManager can list and open while the
 * test supplies the blocks. openTestDevice adds a description to the manager's test device type
 * and selects it by name; the manager then asks the type to create the device. Audio moves when
 * the test calls processBlock, which runs the started callback on the calling thread. The device
 * type holds descriptions, and createDevice makes a new device from one on each call.
 */
#include "tests/common/TestAudioDevice.h"

#include <algorithm>
#include <utility>

namespace testing_support
{
juce::StringArray numberedNames (const juce::String& prefix, int count)
{
    juce::StringArray names;
    // Numbering starts at 1: the prefix "In " with a count of 2 gives "In 1" and "In 2".
    for (int i = 0; i < count; ++i)
        names.add (prefix + juce::String (i + 1));
    return names;
}

TestAudioDevice::TestAudioDevice (const TestDeviceDescription& s, const juce::String& typeName)
    : juce::AudioIODevice (s.name, typeName), described (s)
{
}

TestAudioDevice::~TestAudioDevice()
{
    close();
}

// The requested rate and buffer size have no effect here, and the empty string returned is JUCE's
// sign of success.
juce::String TestAudioDevice::open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int)
{
    ++openCount;
    activeInputs = inputs;
    // Drops channels the device does not have. With 2 input names and bits 0 to 7 requested, the
    // highest bit is 7, so 8 bits from bit 2 on are cleared and bits 0 and 1 stay. An empty
    // request has highest bit -1, which makes the length 0.
    activeInputs.setRange (described.inputNames.size(), juce::jmax (0, inputs.getHighestBit() + 1), false);
    activeOutputs = outputs;
    activeOutputs.setRange (described.outputNames.size(), juce::jmax (0, outputs.getHighestBit() + 1), false);
    opened = true;
    return {};
}

void TestAudioDevice::close()
{
    stop();
    opened = false;
}

void TestAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // A start while another callback is set is ignored; stop() has to come first. The callback is
    // stored after it has been told to prepare, so no block can reach it earlier.
    if (newCallback != nullptr && callback == nullptr)
    {
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
}

void TestAudioDevice::stop()
{
    // Cleared before the callback is told, so a repeated stop(), such as the one in close(), does
    // not notify it twice.
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

bool TestAudioDevice::processBlock (const juce::AudioBuffer<float>& inputs, juce::AudioBuffer<float>& outputs)
{
    if (callback == nullptr)
        return false;

    // The shorter buffer sets the length: 512 input and 256 output samples run as 256. Channels
    // are passed as the buffers have them, without applying the active channel masks.
    const int numSamples = juce::jmin (inputs.getNumSamples(), outputs.getNumSamples());
    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), inputs.getNumChannels(),
                                                outputs.getArrayOfWritePointers(), outputs.getNumChannels(),
                                                numSamples, {});
    return true;
}

//==============================================================================
TestAudioDeviceType::TestAudioDeviceType() : juce::AudioIODeviceType (typeName) {}

void TestAudioDeviceType::addDevice (const TestDeviceDescription& described)
{
    // The name is the key: adding a known name replaces its description in place, so its index in
    // the list stays the same.
    for (auto& d : devices)
        if (d.name == described.name)
        {
            d = described;
            callDeviceChangeListeners();
            return;
        }
    devices.push_back (described);
    callDeviceChangeListeners();
}

void TestAudioDeviceType::removeDevice (const juce::String& name)
{
    devices.erase (std::remove_if (devices.begin(), devices.end(),
                                   [&] (const TestDeviceDescription& d) { return d.name == name; }),
                   devices.end());
    callDeviceChangeListeners();
}

juce::StringArray TestAudioDeviceType::getDeviceNames (bool) const
{
    juce::StringArray names;
    for (auto& d : devices)
        names.add (d.name);
    return names;
}

int TestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
}

juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputName, const juce::String& inputName)
{
    // One device serves both directions, so the output name decides and the input name counts only
    // when that is empty.
    const auto& wanted = outputName.isNotEmpty() ? outputName : inputName;
    for (auto& d : devices)
        if (d.name == wanted)
            return new TestAudioDevice (d, typeName);
    return nullptr;
}

//==============================================================================
TestAudioDeviceType& testDeviceTypeOf (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (auto* ours = dynamic_cast<TestAudioDeviceType*> (type))
            return *ours;

    auto owned = std::make_unique<TestAudioDeviceType>();
    // Taken before ownership moves to the manager, which keeps the type alive for as long as the
    // reference may be used.
    auto& type = *owned;
    manager.addAudioDeviceType (std::move (owned));
    return type;
}

juce::String openTestDevice (juce::AudioDeviceManager& manager, const TestDeviceDescription& described,
                             const juce::BigInteger& activeInputs, const juce::BigInteger& activeOutputs)
{
    // The type must be registered before it can be selected by name, and the device listed before
    // the setup below asks for it.
    testDeviceTypeOf (manager).addDevice (described);
    manager.setCurrentAudioDeviceType (TestAudioDeviceType::typeName, true);

    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = described.name;
    setup.sampleRate = described.sampleRate;
    setup.bufferSize = described.bufferSize;
    // With these left on, the manager would choose default channels instead of the masks given
    // here.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels = activeInputs;
    setup.outputChannels = activeOutputs;
    return manager.setAudioDeviceSetup (setup, true);
}

TestAudioDevice* currentTestDevice (juce::AudioDeviceManager& manager)
{
    // Null when no device is open or the current one is of another kind.
    return dynamic_cast<TestAudioDevice*> (manager.getCurrentAudioDevice());
}
} // namespace testing_support
