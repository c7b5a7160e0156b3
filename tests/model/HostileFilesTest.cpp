// Session files, scenes and chain presets that are damaged or forged: the
// reader gives its clear error or skips the thing, the process lives, time
// and memory stay bounded, and nothing already loaded changes.

#include "ChainPresetFixtures.h"

#include "engine/AudioEngine.h"
#include "model/ChainPresets.h"
#include "model/SceneManager.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace cindral;

namespace
{
using Clock = std::chrono::steady_clock;

std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

/** The fixtures each reader must survive; the first three broke JUCE's reader. */
struct HostileFile
{
    const char* what;
    std::string bytes;
};

// The root is the element name the reader expects, so the damage, and not a wrong kind of
// document, has to turn the file away. The nested case closes all its 40000 elements, which leaves
// depth as its only trouble.
std::vector<HostileFile> hostileXml (const std::string& root)
{
    // In the second case the byte 0xF7 opens a UTF-8 sequence of several bytes, and the file ends
    // right after it.
    return {
        { "processing instruction inside the root (endless loop)", "<" + root + "><?x?>b</" + root + ">" },
        { "truncated UTF-8 at the end (read past the buffer)", std::string ("<a>\xf7", 4) },
        { "40000 nested elements (stack overflow)", "<" + root + ">" + repeat ("<a>", 40000) + repeat ("</a>", 40000) + "</" + root + ">" },
        { "DOCTYPE", "<!DOCTYPE x><" + root + "/>" },
        { "character reference cut off", "<" + root + " a=\"&#x" },
    };
}

// Writes the bytes untouched, since a detour through juce::String could alter the broken UTF-8. An
// earlier file of that name is replaced, which lets a loop reuse one path.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
}

// The state goes in as ready-made text. JUCE writes a MemoryBlock as its byte count, a dot and the
// encoded bytes, so "2147483647." claims almost 2 GiB and brings no data, something encoding a
// real block could not produce.
juce::ValueTree insertWithState (const juce::PluginDescription& d, const juce::String& stateText)
{
    juce::ValueTree ins ("Insert");
    ins.setProperty ("uid", "0000000000ab", nullptr).setProperty ("state", stateText, nullptr);
    ins.appendChild (juce::ValueTree::fromXml (*d.createXml()), nullptr);
    return ins;
}

struct HostileSession : ::testing::Test
{
    HostileSession()
    {
        engine.sandboxThirdParty = false;
        model_test::useChannels (engine, 4);
        // These two values stand for a mix that is already loaded. They are set once, so they have
        // to survive all the damaged files in turn.
        engine.channels[0]->name = "Before";
        engine.channels[0]->faderDb = -5.0f;
    }

    AudioEngine engine;
    juce::File folder = testing_support::makeTempFolder ("hostile");
};
} // namespace

TEST_F (HostileSession, DamagedFilesAreNotASessionAndLeaveTheMixAsItWas)
{
    for (const auto& c : hostileXml ("CindralSession"))
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("Show.pondera");
        writeBytes (file, c.bytes);

        // The time is compared once restore has returned. The limit therefore catches slow
        // reading, while a reader stuck in a loop would hang the test run.
        const auto start = Clock::now();
        // Whatever loadFromFile gives goes straight into restore, so an unreadable file has to
        // come out of restore as exactly one message.
        const auto failures = session::restore (engine, session::loadFromFile (file), {});
        EXPECT_LT (Clock::now() - start, std::chrono::seconds (2));

        EXPECT_EQ (failures, juce::StringArray (session::notASessionMessage));
        EXPECT_EQ (engine.channels[0]->name, "Before");
        EXPECT_FLOAT_EQ (engine.channels[0]->faderDb.load(), -5.0f);
    }
}

TEST_F (HostileSession, AForgedStateLengthDropsOnlyThatStateAndSaysSo)
{
    const auto maker = model_test::makerPluginSlot();
    ASSERT_NE (maker, nullptr);
    const auto described = maker->description;
    // The description is copied out because the temporary slot is gone at the end of this
    // statement. Its path leads nowhere, which makes this the plug-in that cannot be loaded.
    const auto absent = model_test::offlineSlot ("x", "Gone", "Other Co", {})->description;

    // The claimed length is negative, then huge with no data, then huge with a few characters
    // behind it.
    for (const char* forged : { "-1.", "2147483647.", "2147483647.AAAA" })
    {
        SCOPED_TRACE (forged);
        juce::ValueTree doc ("CindralSession");
        auto channel = juce::ValueTree ("Channel").setProperty ("index", 0, nullptr).setProperty ("name", "Vox", nullptr);
        channel.appendChild (insertWithState (described, forged), nullptr);
        channel.appendChild (insertWithState (absent, forged), nullptr);
        doc.appendChild (channel, nullptr);

        // Through the file, as the open command reads it.
        const auto file = folder.getChildFile ("Forged.pondera");
        ASSERT_TRUE (session::saveToFile (doc, file));
        const auto start = Clock::now();
        const auto failures = session::restore (engine, session::loadFromFile (file), {});
        EXPECT_LT (Clock::now() - start, std::chrono::seconds (20)) << "one plug-in load, no gigabytes";

        EXPECT_EQ (engine.channels[0]->name, "Vox") << "the rest of the session is restored";
        auto& chain = engine.channels[0]->chain;
        // All rounds restore into the same engine, so finding two slots every time also shows that
        // restore replaces the chain and does not add to it.
        ASSERT_EQ (chain.getNumSlots(), 2);
        ASSERT_NE (chain.getSlot (0)->plugin, nullptr) << "the plug-in starts, with its own defaults";
        EXPECT_TRUE (chain.getSlot (1)->savedState.isEmpty());

        const auto damaged = juce::String ("Vox: ") + described.name + " - " + session::damagedStateMessage;
        EXPECT_TRUE (failures.contains (damaged)) << failures.joinIntoString ("\n");
        EXPECT_TRUE (failures.contains ("Vox: Gone - " + juce::String (session::damagedStateMessage)));
        EXPECT_EQ (failures.size(), 3) << "two damaged states and the plug-in that is not installed";
    }
}

TEST_F (HostileSession, ASceneWithAForgedStateLeavesThePluginAsItIs)
{
    auto loaded = model_test::testPluginSlot();
    auto* plugin = loaded->plugin.get();
    engine.channels[0]->chain.addInsert (std::move (loaded), -1);
    // The scene stores 0.2 and the live value then goes to 0.7, so a recall that applied the
    // stored gain would be seen.
    model_test::setParameter (*plugin, "Gain", 0.2f);
    engine.sceneManager.add ("A");

    // A juce::ValueTree is a handle on shared data, so setting a property on ins changes the
    // stored scene itself.
    auto ins = engine.sceneManager.getScene (0)->mix.getChildWithProperty ("index", 0).getChild (0);
    ASSERT_TRUE (ins.hasType ("Ins"));
    model_test::setParameter (*plugin, "Gain", 0.7f);

    // The third length does not even fit in 32 bits.
    for (const char* forged : { "-1.", "2147483647.", "99999999999.AAAA" })
    {
        ins.setProperty ("state", forged, nullptr);
        engine.sceneManager.recall (0);
        EXPECT_NEAR (model_test::getParameter (*plugin, "Gain"), 0.7f, 1e-4) << forged;
    }
}

TEST (HostilePresets, DamagedPresetsAreNotListedAndTheOthersAre)
{
    using namespace preset_fixtures;
    const auto folder = testing_support::makeTempFolder ("presets");

    auto good = presetRoot();
    good->addChildElement (pluginElement (madeUpPlugin ("Comp"), juce::MemoryBlock ("abc", 3)).release());
    writePreset (folder, "Good", *good);

    int n = 0;
    // The files get the same extension as the good preset, so the scan cannot pass them over by
    // name and has to cope with their contents.
    for (const auto& c : hostileXml ("HALVOCHAIN"))
        writeBytes (folder.getChildFile ("Hostile " + juce::String (++n) + ".halvochain"), c.bytes);

    const auto start = Clock::now();
    const auto presets = chainpresets::scan (folder);
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (2));
    ASSERT_EQ (presets.size(), 1);
    EXPECT_EQ (presets[0].name, "Good");
}

TEST (HostilePresets, AForgedStateLengthStartsThatPluginClean)
{
    using namespace preset_fixtures;
    for (const char* forged : { "-1.", "2147483647." })
    {
        auto root = presetRoot();
        auto plugin = pluginElement (madeUpPlugin ("Comp"));
        // The text is put in by hand, because encoding a real block would write its true length.
        plugin->createNewChildElement ("STATE")->addTextElement (forged);
        root->addChildElement (plugin.release());
        root->addChildElement (pluginElement (madeUpPlugin ("EQ"), juce::MemoryBlock ("abc", 3)).release());

        // The damaged plug-in keeps its place with an empty state, and the one after it must still
        // get its three bytes, so the bad length may not end the reading.
        const auto entries = chainpresets::entriesOf (*root);
        ASSERT_EQ (entries.size(), 2) << forged;
        EXPECT_TRUE (entries[0].state.isEmpty());
        EXPECT_EQ (entries[1].state, juce::MemoryBlock ("abc", 3));
    }
}
