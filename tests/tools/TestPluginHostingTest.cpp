// The project's own misbehaving VST3 and a real Debian LV2 plug-in, each
// loaded through JUCE's hosts and made to process a block.

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using namespace testing_support;

// The description is filled before loading, so it is there even if loading fails. A load error is
// recorded but doesn't stop the test, so callers must check the result for null before using it.
std::unique_ptr<juce::AudioPluginInstance> loadFirst (const juce::String& fileOrIdentifier,
                                                      juce::PluginDescription* descriptionOut = nullptr)
{
    if (descriptionOut != nullptr)
        *descriptionOut = describePlugin (fileOrIdentifier);

    juce::String error;
    auto instance = loadPlugin (fileOrIdentifier, 48000.0, 128, &error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    // The full name is needed, as the bare one would find this function itself. FAIL() returns
    // from this helper only, and the calling test runs on.
    if (! testing_support::setParameter (plugin, name, normalised))
        FAIL() << "no parameter " << name;
}

class TestPluginHosting : public ::testing::Test {};
} // namespace

TEST_F (TestPluginHosting, TestPluginsAreFoundWithTheirMakers)
{
    struct Case { juce::File bundle; const char* name; const char* maker; };
    for (auto& c : { Case { testPluginBundle(), "Pondera Test Plugin", "Tessera Test Works" },
                     Case { makerTestPluginBundle(), "Pondera Maker Test Plugin", "Halvo Audio" } })
    {
        // A VST3 bundle is a folder. Checking it first reports a missing build with its path
        // instead of as a load error.
        ASSERT_TRUE (c.bundle.isDirectory()) << c.bundle.getFullPathName();
        juce::PluginDescription description;
        auto plugin = loadFirst (c.bundle.getFullPathName(), &description);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (description.name, c.name);
        EXPECT_EQ (description.manufacturerName, c.maker);
        EXPECT_EQ (description.pluginFormatName, "VST3");
        // The VST3 wrapper adds its own bypass parameter to the plug-in's hundred.
        EXPECT_EQ (plugin->getParameters().size(), 101);
    }
}

TEST_F (TestPluginHosting, TestPluginAppliesGainAndMisbehavesOnCommand)
{
    auto plugin = loadFirst (testPluginBundle().getFullPathName());
    ASSERT_NE (plugin, nullptr);

    // Gain range -60..12 dB: -6 dB sits at 54/72 of it.
    setParameter (*plugin, "Gain", 54.0f / 72.0f);
    plugin->prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 128);
    juce::MidiBuffer midi;
    // With each input sample at 1.0 the output is the gain itself: -6 dB is 10^(-6/20), about
    // 0.501.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 128);
    plugin->processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, 100), juce::Decibels::decibelsToGain (-6.0f), 1.0e-3);

    // "Mode" choice: Pass, NaN, Huge, ...
    setParameter (*plugin, "Mode", 1.0f / 7.0f);
    // The buffer is processed in place and not filled again, so this block takes the output of the
    // one before as its input.
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 0)));

    // Choice number i sits at i/7, so 1/7 above picks number 1, NaN, and 2/7 picks number 2, Huge.
    // The input now holds NaN, and the output must still be a real number, because NaN > 1000 is
    // false and would fail the check.
    setParameter (*plugin, "Mode", 2.0f / 7.0f);
    plugin->processBlock (buffer, midi);
    EXPECT_GT (buffer.getSample (1, 5), 1000.0f);

    plugin->releaseResources();
}

TEST_F (TestPluginHosting, TestPluginReportsAndAppliesItsLatency)
{
    auto plugin = loadFirst (testPluginBundle().getFullPathName());
    ASSERT_NE (plugin, nullptr);

    // 20000 samples is the full scale, so 100/20000 = 0.005 asks for a latency of 100 samples.
    setParameter (*plugin, "Latency", 100.0f / 20000.0f);
    plugin->prepareToPlay (48000.0, 256);
    // Both sides of VST3 pass a latency change on asynchronously.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return plugin->getLatencySamples() == 100; }, 2000))
        << "reported " << plugin->getLatencySamples();

    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 256);
    buffer.clear();
    // The impulse at sample 10 should come out at 10 + 100 = 110. That lies within the 256
    // samples, so one block shows both the silence at the old place and the delayed copy.
    buffer.setSample (0, 10, 1.0f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.0f);
    EXPECT_NEAR (buffer.getSample (0, 110), 1.0f, 1.0e-6);
    plugin->releaseResources();
}

TEST_F (TestPluginHosting, ChannelCountComesFromTheEnvironmentBeforeLoading)
{
    setenv ("PONDERA_TEST_PLUGIN_CHANNELS", "18", 1);
    auto plugin = loadFirst (testPluginBundle().getFullPathName());
    // Removed right after loading and before the first ASSERT, which could leave the test early.
    // Otherwise later tests in this process would load the plug-in with 18 channels too.
    unsetenv ("PONDERA_TEST_PLUGIN_CHANNELS");
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 18);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 18);
}

TEST_F (TestPluginHosting, DebianLv2DelayLineLoadsAndProcesses)
{
    juce::PluginDescription description;
    // An LV2 plug-in is found by its identifier and not by a file path. The same identifier has to
    // come back in the description.
    auto plugin = loadFirst (lv2::x42Delay, &description);
    ASSERT_NE (plugin, nullptr) << "x42-plugins installed?";
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.fileOrIdentifier, lv2::x42Delay);

    plugin->prepareToPlay (48000.0, 128);
    // processBlock reads inputs from and writes outputs to the same channels, so the buffer needs
    // as many as the larger of the two counts.
    juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 128);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // Delay time 0 by default: the impulse comes straight through.
    EXPECT_NEAR (buffer.getSample (0, 3), 0.5f, 1.0e-6);
    plugin->releaseResources();
}
