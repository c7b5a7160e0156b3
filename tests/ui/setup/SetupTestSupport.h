#pragma once

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace juce
{
/** Readable failure messages for lists of texts. */
inline void PrintTo (const StringArray& list, std::ostream* os)
{
    *os << "{ \"" << list.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace setup_test
{
/** An engine on a named test interface with `inputs` and `outputs` active
    channels, prepared as if the device had started. */
inline void openInterface (cindral::AudioEngine& engine, int inputs, int outputs, const juce::String& name = "Stage Box",
                           double rate = 48000.0, int buffer = 256)
{
    testing_support::TestDeviceDescription d { name, testing_support::numberedNames ("In ", inputs),
                                               testing_support::numberedNames ("Out ", outputs), rate, buffer };
    juce::BigInteger ins, outs;
    ins.setRange (0, inputs, true);
    outs.setRange (0, outputs, true);
    ASSERT_EQ (testing_support::openTestDevice (engine.deviceManager, d, ins, outs), "");
    engine.audioDeviceAboutToStart (engine.deviceManager.getCurrentAudioDevice());
}

/** A mouse event at `p` on `c` with the given modifiers. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

/** Runs the message loop until `done` holds or `ms` pass; whether it holds. */
template <typename Predicate>
bool runUntil (Predicate done, int ms = 3000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        testing_support::settleMessages (10);
    return done();
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }

    /** A band of four on an interface: Kick, Snare, Keys, Vox. */
    void useBand (int inputs, int outputs)
    {
        openInterface (engine, inputs, outputs);
        engine.setChannelCount (4);
        const char* names[] { "Kick", "Snare", "Keys", "Vox" };
        for (int c = 0; c < 4; ++c)
            engine.channels[(size_t) c]->name = names[c];
    }

    cindral::AudioEngine engine;
};
} // namespace setup_test
