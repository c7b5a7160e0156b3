// Engine positions against the numbers and names the device prints.

#include "engine/AudioEngine.h"
#include "tests/common/TestAudioDevice.h"

#include <gtest/gtest.h>

using namespace cindral;
using testing_support::TestDeviceDescription;

namespace
{
// Checks how a zero-based engine position becomes the one-based number and label of a device
// channel. The two helpers build active-channel masks, with which a test device is opened on the
// engine's own device manager. The tests then call audioDeviceAboutToStart by hand before asking
// for numbers or names. The last test uses a bare device manager, without an engine.
juce::BigInteger bits (std::initializer_list<int> set)
{
    juce::BigInteger b;
    for (int i : set)
        b.setBit (i);
    return b;
}

// Half-open, since setRange takes a start and a count: range (4, 12) sets the eight bits 4 to 11.
juce::BigInteger range (int from, int to)
{
    juce::BigInteger b;
    b.setRange (from, to - from, true);
    return b;
}
} // namespace

TEST (DeviceChannels, WithoutADeviceNumbersArePositionsPlusOne)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 3, 2);
    EXPECT_EQ (engine.getInputNumber (0), 1);
    // Position 9 lies past the two prepared outputs and still gets a number; the name lists below
    // do stop at the prepared counts.
    EXPECT_EQ (engine.getOutputNumber (9), 10);
    EXPECT_EQ (engine.getInputNames(), (juce::StringArray { "Input 1", "Input 2", "Input 3" }));
    EXPECT_EQ (engine.getOutputNames(), (juce::StringArray { "Output 1", "Output 2" }));
    EXPECT_EQ (engine.describeOutput (-1, true), "None");
    EXPECT_EQ (engine.describeOutput (6, false), "Output 7");
}

TEST (DeviceChannels, PositionsSkipInactiveDeviceChannels)
{
    AudioEngine engine;
    TestDeviceDescription described { "Stage Box", testing_support::numberedNames ("In ", 12),
                          testing_support::numberedNames ("Out ", 8) };
    ASSERT_EQ (testing_support::openTestDevice (engine.deviceManager, described, range (4, 12), bits ({ 0, 2 })), "");
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    engine.audioDeviceAboutToStart (device);

    // Position 0 is the first set bit, 4, hence number 5; position 7 is bit 11, hence 12. Position
    // 8 has no bit left and falls back to position plus one.
    EXPECT_EQ (engine.getInputNumber (0), 5);
    EXPECT_EQ (engine.getInputNumber (7), 12);
    EXPECT_EQ (engine.getInputNumber (8), 9) << "past the active inputs";
    EXPECT_EQ (engine.getInputNumber (-1), 0);
    // The pair is positions 0 and 1, device bits 0 and 2, so the label joins numbers 1 and 3.
    EXPECT_EQ (engine.describeOutput (0, true), "Outputs 1-3");
    EXPECT_EQ (engine.describeOutput (1, false), "Output 3");
    EXPECT_EQ (engine.getInputNames()[0], "Input 5   In 5");

    engine.numOutputs = 0;
    EXPECT_TRUE (engine.getOutputNames().isEmpty()) << "no engine outputs, no names, whatever the device has";
}

TEST (DeviceChannels, DeviceNamesAreAddedOnlyWhenTheySayMore)
{
    AudioEngine engine;
    // "input 2" differs from its label only in case, "3" only repeats the number and the fourth
    // name is blank, so none of them is added; " Snare " is added trimmed.
    TestDeviceDescription described { "Desk", { "Kick In", "input 2", "3", "   ", " Snare " }, { "Main L", "Output 2" } };
    ASSERT_EQ (testing_support::openTestDevice (engine.deviceManager, described, range (0, 5), range (0, 2)), "");
    engine.audioDeviceAboutToStart (engine.deviceManager.getCurrentAudioDevice());

    EXPECT_EQ (engine.getInputNames(),
               (juce::StringArray { "Input 1   Kick In", "Input 2", "Input 3", "Input 4", "Input 5   Snare" }));
    EXPECT_EQ (engine.getOutputNames(), (juce::StringArray { "Output 1   Main L", "Output 2" }));
    EXPECT_EQ (engine.describeOutput (0, true), "Outputs 1-2");
}

TEST (DeviceChannels, TestDevicesComeAndGoWhileTheManagerRuns)
{
    juce::AudioDeviceManager manager;
    auto& type = testing_support::testDeviceTypeOf (manager);
    ASSERT_EQ (testing_support::openTestDevice (manager, { "A", { "1", "2" }, { "L", "R" } }, range (0, 2), range (0, 2)), "");
    type.addDevice ({ "B", { "x" }, { "y" } });
    EXPECT_EQ (type.getDeviceNames (false), (juce::StringArray { "A", "B" }));

    type.removeDevice ("A");
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray { "B" });
    // Either outcome passes: no open device, or a fallback to another one.
    auto* current = manager.getCurrentAudioDevice();
    EXPECT_TRUE (current == nullptr || current->getName() != "A") << "a removed device is not kept open";
}
