/*
 * Checks how single stored values turn into channel and bus settings and back into the same stored
 * numbers. Tables of cases each put a value into a small tree, load it with restoreChannelSettings
 * or a full restore, and read the engine's field; several then capture the channel and compare the
 * number written. The remaining tests cover values that are missing or out of range, the sends
 * text, bus defaults and resetChannel.
 */
#include "model/SessionRestore.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace cindral;

namespace
{
// Carries one property and no index, which is enough for restoreChannelSettings because it is told
// the channel. A test that goes through session::restore must add the index itself.
juce::ValueTree channelWith (const char* name, juce::var value)
{
    return juce::ValueTree ("Channel").setProperty (name, value, nullptr);
}

/** The text a session document holds for one channel's property. */
juce::String storedText (const juce::ValueTree& document, int index, const char* property)
{
    // Finds the channel by its index property and not by position, because each Bus element shifts
    // the channels along.
    for (const auto& child : document)
        if (child.hasType ("Channel") && (int) child.getProperty ("index") == index)
            return child.getProperty (property).toString();
    // Looks like no stored number, so a missing channel cannot be mistaken for a value and shows
    // up by name in the failure.
    return "(no channel " + juce::String (index) + ")";
}
} // namespace

TEST (SessionSettings, ChannelSettingsRoundTripThroughTheElement)
{
    AudioEngine a, b;
    auto& ch = *a.channels[9];
    ch.name = "Lead Vox";
    ch.colour = 0xff123456;
    ch.trimDb = 7.5f; ch.faderDb = -3.7f; ch.pan = -0.25f;
    ch.mute = true; ch.solo = true; ch.toMain = false;
    ch.directOut = 12; ch.directOutPre = true; ch.deskChannel = 33; ch.group = groupOnAux (4); ch.focus = focus::Role::voice;
    ch.recallSafe = true; ch.armed = true; ch.input = 20; ch.noInput = true;
    ch.crowdDepthDb = 14.0f; ch.crowdLiftDb = 2.0f; ch.crowdKey = CrowdKey::yes;
    // Both values fit the two decimals of the sends text, so the comparison below can be exact.
    ch.sends[0] = -6.0f; ch.sends[7] = 4.25f;

    const auto element = session::captureChannel (a, 9, false);
    // The element says index 9 but is loaded into channel 3: the argument decides the target, not
    // the element.
    session::restoreChannelSettings (b, 3, element);
    auto again = session::captureChannel (b, 3, false);
    // The second capture says 3, so the index is put back and only the settings themselves can
    // differ.
    again.setProperty ("index", 9, nullptr);
    EXPECT_TRUE (again.isEquivalentTo (element)) << again.toXmlString() << element.toXmlString();
}

TEST (SessionSettings, StoredCrowdKeyNumbersLoadAsTheirChoiceAndAreWrittenBackUnchanged)
{
    struct Case { int stored; CrowdKey loaded; };
    // Files already saved hold these numbers, so changing the order of the enum must not change
    // what they mean.
    const Case cases[] { { -1, CrowdKey::automatic }, { 0, CrowdKey::no }, { 1, CrowdKey::yes } };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        session::restoreChannelSettings (engine, 2, channelWith ("crowdKey", c.stored));
        EXPECT_EQ (engine.channels[2]->crowdKey.load(), c.loaded) << c.stored;

        const auto written = session::captureChannel (engine, 2, false);
        // A cast to int would also accept text or a bool, so the stored type is checked
        // separately.
        ASSERT_TRUE (written.getProperty ("crowdKey").isInt()) << c.stored;
        EXPECT_EQ ((int) written.getProperty ("crowdKey"), c.stored);
    }
}

TEST (SessionSettings, StoredOutputWidthNumbersLoadAsTheirWidthAndAreWrittenBackUnchanged)
{
    struct Case { int stored; OutWidth loaded; };
    const Case cases[] { { 0, OutWidth::followsInput }, { 1, OutWidth::mono }, { 2, OutWidth::stereo } };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        juce::ValueTree doc ("CindralSession");
        // Goes through a full restore, which finds the channel by its index, so the element needs
        // one.
        doc.appendChild (channelWith ("outWidth", c.stored).setProperty ("index", 4, nullptr), nullptr);
        session::restore (engine, doc);
        EXPECT_EQ (engine.channels[4]->outWidth.load(), c.loaded) << c.stored;

        const auto written = session::captureChannel (engine, 4, false);
        ASSERT_TRUE (written.getProperty ("outWidth").isInt()) << c.stored;
        EXPECT_EQ ((int) written.getProperty ("outWidth"), c.stored);
    }
}

TEST (SessionSettings, StoredFocusNumbersLoadAsTheirRoleAndAreWrittenBackUnchanged)
{
    // The channel is named as a lead, so an automatic choice that is written
    // back as the role in effect shows up as 1 instead of 0.
    using R = focus::Role;
    struct Case { int stored; R loaded; R inEffect; };
    // Only the first case has two different roles: the choice stays automatic while the name
    // "Pastor" makes the role in effect lead. With an explicit choice the name has no say.
    const Case cases[] { { 0, R::automatic, R::lead }, { 1, R::lead, R::lead }, { 2, R::voice, R::voice },
                         { 3, R::instrument, R::instrument }, { 4, R::other, R::other },
                         { 5, R::neverDips, R::neverDips }, { 6, R::crowd, R::crowd } };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        juce::ValueTree doc ("CindralSession");
        doc.appendChild (channelWith ("focus", c.stored).setProperty ("index", 4, nullptr)
                                                        .setProperty ("name", "Pastor", nullptr), nullptr);
        session::restore (engine, doc);
        EXPECT_EQ (engine.channels[4]->focus.load(), c.loaded) << c.stored;
        // focus holds the user's choice and focusRole the role in effect. Only the choice belongs
        // in the file; writing the other would turn automatic into a fixed lead on the next save.
        EXPECT_EQ (engine.channels[4]->focusRole.load(), c.inEffect) << c.stored;

        const auto written = session::captureChannel (engine, 4, false);
        ASSERT_TRUE (written.getProperty ("focus").isInt()) << c.stored;
        EXPECT_EQ ((int) written.getProperty ("focus"), c.stored);
    }
}

TEST (SessionSettings, StoredGroupNumbersLoadAsMainOrTheirGroupAndAFileKeepsThemThroughASave)
{
    struct Case { int index; int stored; ChannelGroup loaded; };
    // -1 is the main mix, and 0 to 7 name an aux bus. Both ends of the range are covered.
    const Case cases[] { { 0, -1, ChannelGroup::main }, { 1, 3, groupOnAux (3) },
                         { 2, 0, groupOnAux (0) }, { 5, 7, groupOnAux (7) } };

    juce::ValueTree doc ("CindralSession");
    // Only bus 3 is in the document, yet channels 2 and 5 point at buses 0 and 7. Their numbers
    // must survive even though the document describes no such bus.
    doc.appendChild (juce::ValueTree ("Bus").setProperty ("index", 3, nullptr)
                                             .setProperty ("name", "Band", nullptr)
                                             .setProperty ("group", true, nullptr), nullptr);
    for (const auto& c : cases)
        doc.appendChild (channelWith ("group", c.stored).setProperty ("index", c.index, nullptr), nullptr);

    // The path is restore, capture, save, load, restore, capture. The group is checked after each
    // restore and in both the loaded and the final document, so a loss can be traced to its step.
    AudioEngine first;
    ASSERT_TRUE (session::restore (first, doc).isEmpty());
    for (const auto& c : cases)
        EXPECT_EQ (first.channels[(size_t) c.index]->group.load(), c.loaded) << c.stored;

    const auto file = testing_support::makeTempFolder ("groups").getChildFile ("Show.pondera");
    ASSERT_TRUE (session::saveToFile (session::capture (first), file));
    const auto saved = session::loadFromFile (file);
    // Values loaded from a file are text, while a fresh capture holds numbers, so both are
    // compared as text.
    for (const auto& c : cases)
        EXPECT_EQ (storedText (saved, c.index, "group"), juce::String (c.stored)) << "as the file says it";

    AudioEngine second;
    ASSERT_TRUE (session::restore (second, saved).isEmpty());
    const auto again = session::capture (second);
    for (const auto& c : cases)
    {
        EXPECT_EQ (second.channels[(size_t) c.index]->group.load(), c.loaded) << c.stored;
        EXPECT_EQ (storedText (again, c.index, "group"), juce::String (c.stored)) << "read and written again";
    }
    EXPECT_EQ (storedText (again, 9, "group"), "-1") << "a channel the file left alone is in the main mix";
}

TEST (SessionSettings, MissingValuesTakeDefaultsAndOutOfRangeValuesAreMadeSafe)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The reader takes the channel as an argument because each case gets its own engine, which
    // does not exist yet when the table is built.
    struct Case { const char* property; juce::var value; std::function<double (const Channel&)> read; double expected; };
    // Levels are clamped, so faderDb 1e30 becomes 10 and -1e30 becomes -60, but nan and infinity
    // become 0. References are not clamped: input INT_MAX becomes -1 while 127 is still valid, and
    // group 8 becomes -1, the main mix, because clamping to 7 would send the channel to a bus it
    // never named. An unknown focus number falls back to 0, automatic.
    const Case cases[] {
        { "crowdDepthDb", 45, [] (const Channel& c) { return c.crowdDepthDb.load(); }, 30 },
        { "crowdDepthDb", -3, [] (const Channel& c) { return c.crowdDepthDb.load(); }, 0 },
        { "crowdLiftDb", 9, [] (const Channel& c) { return c.crowdLiftDb.load(); }, 6 },
        { "crowdKey", 7, [] (const Channel& c) { return (int) c.crowdKey.load(); }, 1 },
        { "crowdKey", -5, [] (const Channel& c) { return (int) c.crowdKey.load(); }, -1 },
        { "faderDb", "nan", [] (const Channel& c) { return c.faderDb.load(); }, 0 },
        { "faderDb", inf, [] (const Channel& c) { return c.faderDb.load(); }, 0 },
        { "faderDb", 1e30, [] (const Channel& c) { return c.faderDb.load(); }, 10 },
        { "faderDb", -1e30, [] (const Channel& c) { return c.faderDb.load(); }, -60 },
        { "trimDb", 99, [] (const Channel& c) { return c.trimDb.load(); }, 24 },
        { "pan", -inf, [] (const Channel& c) { return c.pan.load(); }, 0 },
        { "pan", 3, [] (const Channel& c) { return c.pan.load(); }, 1 },
        { "input", INT_MAX, [] (const Channel& c) { return c.input.load(); }, -1 },
        { "input", "1e30", [] (const Channel& c) { return c.input.load(); }, -1 },
        { "input", 127, [] (const Channel& c) { return c.input.load(); }, 127 },
        { "directOut", -9, [] (const Channel& c) { return c.directOut.load(); }, -1 },
        { "group", 8, [] (const Channel& c) { return storedNumber (c.group.load()); }, -1 },
        { "group", 7, [] (const Channel& c) { return storedNumber (c.group.load()); }, 7 },
        { "focus", 40, [] (const Channel& c) { return storedNumber (c.focus.load()); }, 0 },
        { "toMain", juce::var(), [] (const Channel& c) { return c.toMain.load(); }, 1 },
        { "mute", "yes", [] (const Channel& c) { return c.mute.load(); }, 1 },
    };

    for (const auto& c : cases)
    {
        AudioEngine engine;
        auto element = juce::ValueTree ("Channel");
        // A void value stands for a missing property, which is how the toMain row shows that its
        // default is on.
        if (! c.value.isVoid())
            element.setProperty (c.property, c.value, nullptr);
        session::restoreChannelSettings (engine, 0, element);
        EXPECT_DOUBLE_EQ (c.read (*engine.channels[0]), c.expected) << c.property << " = " << c.value.toString();
    }
}

TEST (SessionSettings, SendsTextSetsOnlyThePiecesGiven)
{
    struct Case { const char* sends; std::array<float, 8> expected; };
    // An empty piece counts as 0 and keeps its place, so in "-10,,-20" the -20 lands on the third
    // send. A ninth piece is ignored. In the last row abc reads as 0, inf gives -60 and 1e30 is
    // clamped to 10.
    const Case cases[] {
        { "-10,-20", { -10, -20, -60, -60, -60, -60, -60, -60 } },
        { "-10,,-20", { -10, 0, -20, -60, -60, -60, -60, -60 } },
        { "1,2,3,4,5,6,7,8,9", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "abc,inf,1e30", { 0, -60, 10, -60, -60, -60, -60, -60 } },
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        // Sets every send to -60 first, so the sends the text does not mention have a known value
        // to keep.
        session::resetChannel (engine, 0);
        session::restoreChannelSettings (engine, 0, channelWith ("sends", c.sends));
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (engine.channels[0]->sends[(size_t) i].load(), c.expected[(size_t) i]) << c.sends << " " << i;
    }
}

TEST (SessionSettings, BusDefaultsDifferForTheMainBus)
{
    AudioEngine engine;
    // An empty Main gets outputs 0 and 1, so a session without routing can still be heard on the
    // first pair. An aux bus has no such default, and its missing outRight becomes -1, meaning
    // none.
    session::restoreBusSettings (engine.mainBus, juce::ValueTree ("Main"));
    session::restoreBusSettings (*engine.auxBuses[2], juce::ValueTree ("Bus").setProperty ("outLeft", 500, nullptr)
                                                                               .setProperty ("input", -7, nullptr));
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    EXPECT_EQ (engine.mainBus.input.load(), -2);
    EXPECT_EQ (engine.auxBuses[2]->outLeft.load(), -1) << "an output past the device's is none";
    EXPECT_EQ (engine.auxBuses[2]->outRight.load(), -1);
    // -7 is no known code and becomes -2, the number for a bus fed by its sends.
    EXPECT_EQ (engine.auxBuses[2]->input.load(), -2);
    EXPECT_TRUE (engine.auxBuses[2]->stereo.load());
    EXPECT_FALSE (engine.auxBuses[2]->active.load());
}

TEST (SessionSettings, ResetChannelGivesNameColourAndDefaults)
{
    AudioEngine engine;
    struct Case { int index; const char* name; std::uint32_t colour; };
    // Names count from 1 while indexes count from 0, so index 5 is "Input 6". Channels 0, 1 and 12
    // share a colour and 5 has another, so the colour depends on the index.
    for (const auto& c : { Case { 5, "Input 6", 0xffa993e0 }, Case { 0, "Input 1", 0xffd4b072 },
                           Case { 1, "Input 2", 0xffd4b072 }, Case { 12, "Input 13", 0xffd4b072 } })
    {
        auto& ch = *engine.channels[(size_t) c.index];
        // Gives the fields values that differ from the defaults, so the checks below cannot pass
        // on an untouched channel.
        ch.name = "x";
        ch.stereo = true;
        ch.sends[3] = 0.0f;
        ch.chain.fxOff = true;
        session::resetChannel (engine, c.index);
        EXPECT_EQ (ch.name, c.name);
        EXPECT_EQ (ch.colour, c.colour);
        EXPECT_FALSE (ch.stereo.load());
        EXPECT_FALSE (ch.chain.fxOff.load());
        EXPECT_FLOAT_EQ (ch.sends[3].load(), -60.0f);
        // The chain's width must follow the channel back to mono, or the chain would stay set for
        // two channels while stereo is off.
        EXPECT_EQ (ch.chain.busChannels.load(), 1);
    }
}
