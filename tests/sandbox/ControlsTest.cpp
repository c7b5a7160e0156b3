// The control list of plug-ins in this process and in a sandbox.

#include "SandboxTestSupport.h"
#include "tests/common/StubProcessor.h"

#include "sandbox/PluginControls.h"
#include "sandbox/SandboxLoader.h"

#include <cmath>
#include <signal.h>

using namespace cindral;
using namespace sandbox_testing;

namespace
{
/** A processor with parameters of the given names, to try the name rules on. */
class NamedParameters : public testing_support::StubProcessor<>
{
public:
    // The IDs come from the position (p0, p1 and so on), not the name, so blank or odd names still
    // get distinct IDs. The processor owns the parameters it is given. Each runs from 0 to 10 and
    // starts at 5.
    explicit NamedParameters (const juce::StringArray& names)
    {
        int i = 0;
        for (auto& name : names)
            addParameter (new juce::AudioParameterFloat ({ "p" + juce::String (i++), 1 }, name,
                                                         juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f));
    }

    const juce::String getName() const override { return "Named"; }
};

// Keeps the order of the list; mainOnly just skips the controls not marked main, so a comparison
// checks both the choice and the order.
juce::StringArray namesOf (const std::vector<controls::Control>& list, bool mainOnly = false)
{
    juce::StringArray names;
    for (auto& c : list)
        if (c.main || ! mainOnly)
            names.add (c.name);
    return names;
}

// Loads the test plug-in inside the test process, as the counterpart of a sandboxed one. The error
// text is dropped and a failure gives null, so callers assert on the result first.
std::unique_ptr<juce::AudioPluginInstance> testPluginHere()
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    return formats.createPluginInstance (testPlugin(), 48000.0, 256, error);
}

// Gives -1 for a name the processor doesn't have, an index the control functions refuse.
int indexOf (juce::AudioProcessor& processor, const juce::String& name)
{
    auto* parameter = testing_support::findParameter (processor, name);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}
} // namespace

TEST (Controls, NamesThatSayNothingOrMustNotBeTouchedAreLeftOut)
{
    // "Presence Level 2" must survive although it begins like "Preset" and ends in a number like
    // "Param 12": neither a shared beginning nor a trailing number is enough to drop a name.
    NamedParameters plugin ({ "Bypass", "MIDI CC 7", "Preset", "Undo", "A/B", "Oversampling", "Param 12", "P3", "-",
                              "  ", "Unused 4", "Program", "Presence Level 2", "Drive", "parameter 7", "Reserved" });
    EXPECT_EQ (namesOf (controls::listDirect (plugin)), juce::StringArray ({ "Presence Level 2", "Drive" }));
}

TEST (Controls, ARealPluginListsItsFirstFortyEightControls)
{
    auto plugin = testPluginHere();
    ASSERT_NE (plugin, nullptr);
    const auto list = controls::listDirect (*plugin);
    ASSERT_EQ ((int) list.size(), 48);
    EXPECT_EQ (list.front().name, "Gain");
    EXPECT_EQ (list.back().index, 47);
    EXPECT_FALSE (namesOf (list).contains ("Bypass"));

    EXPECT_EQ (list[0].text, "0.0 dB");
    EXPECT_EQ (list[1].steps, 8) << "Mode has eight choices";
    EXPECT_EQ (list[8].steps, 2) << "a switch is on or off";
    EXPECT_EQ (list[6].steps, 0) << "a fine level is continuous";
    EXPECT_EQ (namesOf (list, true), juce::StringArray ({ "Gain", "Key Mix", "Level 6", "Level 10", "Level 14", "Level 18" }));
}

TEST (Controls, MainControlsFollowTheKeyOrderThenTheListOrder)
{
    struct Case { juce::StringArray names; juce::StringArray main; };
    // In the first case six of seven are main, and Mix is chosen although Knee stands before it.
    // In the second the first four of five are taken and Tilt is left out. A list of two is main
    // as a whole.
    const Case cases[] = {
        { { "Threshold", "Ratio", "Attack", "Release", "Makeup", "Knee", "Mix" },
          { "Threshold", "Ratio", "Attack", "Release", "Makeup", "Mix" } },
        { { "Band 1 Q", "Quality", "Shape", "Slope", "Tilt" }, { "Band 1 Q", "Quality", "Shape", "Slope" } },
        { { "Alpha", "Beta" }, { "Alpha", "Beta" } },
    };
    for (auto& c : cases)
    {
        NamedParameters plugin (c.names);
        EXPECT_EQ (namesOf (controls::listDirect (plugin), true), c.main) << c.names.joinIntoString (", ");
    }
}

TEST (Controls, NumbersAreReadFromDisplayTexts)
{
    struct Case { const char* text; bool wantMs; double number; };
    // Reading stops where the number does: "1/4 note" gives 1 and "1.2.3 Hz" gives 1.2. Seconds
    // are multiplied by 1000 when milliseconds are wanted, so "0.35 s" becomes 350, while "2.5
    // sec" stays 2.5 otherwise.
    const Case cases[] = {
        { "120.0 BPM", false, 120.0 }, { "1/4 note", false, 1.0 }, { "-3.5 dB", false, -3.5 },
        { "0.35 s", true, 350.0 }, { "350 ms", true, 350.0 }, { ".5 s", true, 500.0 },
        { "2.5 sec", true, 2500.0 }, { "2.5 sec", false, 2.5 }, { "1.2.3 Hz", false, 1.2 },
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (controls::numberIn (c.text, c.wantMs), c.number) << c.text;

    // No number is reported as NaN, not 0, which is a valid reading. NaN equals nothing, itself
    // included, hence isnan and not a comparison.
    for (auto* text : { "Off", "Sync", "", "-" })
        EXPECT_TRUE (std::isnan (controls::numberIn (text, true))) << text;
}

TEST (Controls, SettingClampsAndRefusesIndexesOutsideTheList)
{
    auto plugin = testPluginHere();
    ASSERT_NE (plugin, nullptr);
    juce::String text = "untouched";
    // 1.7 is brought down to 1.0, the top of the normalised range, and the text comes back as the
    // plug-in shows it there.
    EXPECT_TRUE (controls::setDirect (*plugin, 0, 1.7f, text));
    EXPECT_EQ (plugin->getParameters()[0]->getValue(), 1.0f);
    EXPECT_EQ (text, "12.0 dB");

    text = "untouched";
    // An index equal to the parameter count is the first one past the end. A refusal leaves the
    // caller's text as it was.
    EXPECT_FALSE (controls::setDirect (*plugin, plugin->getParameters().size(), 0.5f, text));
    EXPECT_FALSE (controls::setDirect (*plugin, -1, 0.5f, text));
    EXPECT_EQ (text, "untouched");
}

TEST (Controls, SetToNumberFindsThePositionThatShowsTheNumber)
{
    auto plugin = testPluginHere();
    ASSERT_NE (plugin, nullptr);
    const int latency = indexOf (*plugin, "Latency");
    const int gain = indexOf (*plugin, "Gain");
    ASSERT_GE (latency, 0);

    struct Case { int index; double target; bool expected; };
    // Gain shows 12.0 dB at its top, so 40 is out of reach. Zero is refused as a target although
    // Gain can show 0.0 dB, and so is a negative number.
    const Case cases[] = {
        { latency, 350.0, true }, { latency, 12345.0, true }, { latency, 50000.0, false },
        { gain, 6.0, true }, { gain, 40.0, false }, { gain, 0.0, false }, { gain, -3.0, false },
    };
    for (auto& c : cases)
    {
        juce::String text = "untouched";
        EXPECT_EQ (controls::setToNumberDirect (*plugin, c.index, c.target, false, text), c.expected) << c.target;
        // The shown number may differ by 5 percent of the target, but by 2 at least: 17.5 for 350,
        // while for 6 the 2 applies because 5 percent would be just 0.3.
        if (c.expected)
            EXPECT_NEAR (controls::numberIn (text, false), c.target, juce::jmax (0.05 * c.target, 2.0)) << text;
        else
            EXPECT_EQ (text, "untouched");
    }
}

TEST_F (SandboxTest, SandboxedControlsAreTheWorkersAndEmptyWhenItDoesNotAnswer)
{
    juce::String error;
    auto plugin = sandbox::createSandboxedPlugin (testPlugin(), 48000.0, 256, 2, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto here = testPluginHere();

    // One list is fetched from the worker, the other read from an instance in this process; the
    // same plug-in must give the same names, main choices, steps and texts either way.
    const auto remote = controls::list (*plugin);
    const auto local = controls::listDirect (*here);
    EXPECT_EQ (namesOf (remote), namesOf (local));
    EXPECT_EQ (namesOf (remote, true), namesOf (local, true));
    ASSERT_EQ (remote.size(), local.size());
    EXPECT_EQ (remote[1].steps, local[1].steps);
    EXPECT_EQ (remote[0].text, local[0].text);

    juce::String text;
    EXPECT_TRUE (controls::set (*plugin, 0, 1.0f, text));
    EXPECT_EQ (text, "12.0 dB");

    // A worker that doesn't answer within the time-out gives no list.
    const int pid = plugin->getProcess()->getWorkerPid();
    // SIGSTOP freezes the worker without ending it, so the process still exists but can't reply.
    ASSERT_EQ (::kill (pid, SIGSTOP), 0);
    EXPECT_TRUE (controls::list (*plugin).empty());
    text = "untouched";
    ::kill (pid, SIGKILL);
    // SIGKILL ends a stopped process too, so it needn't be resumed first. Messages are pumped
    // until the failure is noticed, so that the set below meets a plug-in already marked as
    // failed.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return plugin->hasFailed(); }, 2000));
    EXPECT_FALSE (controls::set (*plugin, 0, 0.5f, text));
    EXPECT_EQ (text, "untouched");
}
