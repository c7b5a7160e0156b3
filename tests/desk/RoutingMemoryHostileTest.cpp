// The "deviceRouting" setting after a crash or a hand edit: hostile text
// leaves the memory empty, numbers out of range read as their defaults.

#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace cindral;
using namespace cindral::autoroute;

namespace
{
juce::String repeat (const char* s, int n) { return juce::String::repeatedString (s, n); }

// Wraps the body in an otherwise well-formed memory with one named device, so a refusal can only
// be due to the body.
juce::String memoryWith (const juce::String& routingBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DeviceRouting><Device device=\"d\">"
           + routingBody + "</Device></DeviceRouting>";
}
} // namespace

TEST (RoutingMemoryHostile, HostileTextLeavesTheMemoryEmptyQuickly)
{
    // The 40000 nested elements could exhaust the stack of a parser that recurses per level. The
    // last four texts are well-formed XML and differ from a good memory only in a number that is
    // too large or is no number.
    const juce::String hostile[] {
        "<DeviceRouting><?x?>b</DeviceRouting>",
        "<DeviceRouting>" + repeat ("<Device>", 40000) + repeat ("</Device>", 40000) + "</DeviceRouting>",
        "<!DOCTYPE d><DeviceRouting/>",
        memoryWith ("<Routing channelCount=\"1e300\"/>"),
        memoryWith ("<Routing><Channel index=\"0\" input=\"99999999999999999999\"/></Routing>"),
        memoryWith ("<Routing><Bus index=\"-1\" outLeft=\"1e99999999999\"/></Routing>"),
        memoryWith ("<Routing><Channel index=\"0\" directOut=\"nan\"/></Routing>"),
    };
    for (const auto& text : hostile)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto memory = Memory::fromXmlString (text);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
        // The nested text is about 680,000 characters long (40000 times 17), so a failure prints
        // just its beginning.
        EXPECT_EQ (memory.root.getNumChildren(), 0) << text.substring (0, 120);
    }

    // The counterpart to the refusals: a full snapshot written by the program itself must pass the
    // same checks.
    Memory written;
    AudioEngine engine;
    written.set ("ALSA|X-USB", capture (engine));
    const auto again = Memory::fromXmlString (written.toXmlString());
    EXPECT_EQ (again.toXmlString(), written.toXmlString()) << "what we write reads back whole";
}

TEST (RoutingMemoryHostile, NumbersThatAreNoPositionReadAsTheirDefaults)
{
    // These values differ from the defaults, so a -1 afterwards proves that restore wrote it.
    AudioEngine engine;
    engine.channels[2]->input = 4;
    engine.channels[2]->directOut = 6;
    engine.mainBus.outLeft = 3;

    // As the XML form carries them: text, which JUCE would read as 1 or wrap.
    juce::ValueTree snapshot (ids::routing);
    // 4294967297 is 2^32 + 1 and would wrap to output 1 in 32 bits. Both bad numbers must give -1
    // on channel 2, whose index is good.
    snapshot.appendChild (juce::ValueTree (ids::channel).setProperty (ids::index, "2", nullptr)
                              .setProperty (ids::input, "1e300", nullptr)
                              .setProperty (ids::direct, "4294967297", nullptr), nullptr);
    // An index of "1e300" read only up to the letter would be 1, and channel 1 would then get
    // input 1.
    snapshot.appendChild (juce::ValueTree (ids::channel).setProperty (ids::index, "1e300", nullptr)
                              .setProperty (ids::input, "1", nullptr), nullptr);
    // Index -1 is the main bus and is valid. The bad left output falls back to -1 by itself, while
    // the right one keeps its 5.
    snapshot.appendChild (juce::ValueTree (ids::bus).setProperty (ids::index, "-1", nullptr)
                              .setProperty (ids::outL, "99999999999999999999", nullptr)
                              .setProperty (ids::outR, "5", nullptr), nullptr);

    // The largest interface size is passed so that no value is dropped merely because the
    // interface is small.
    restore (engine, snapshot, maxDeviceChannels, maxDeviceChannels);
    EXPECT_EQ (engine.channels[2]->input.load(), -1);
    EXPECT_EQ (engine.channels[2]->directOut.load(), -1);
    EXPECT_EQ (engine.channels[1]->input.load(), -1) << "a channel index of 1e300 is no channel";
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), 5);
}
