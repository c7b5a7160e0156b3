/*
 * Pins the document that session::capture builds from an AudioEngine and the file that saveToFile
 * and loadFromFile carry it through. The capture tests read the tree in memory: which children it
 * has, in what order, and the text each number becomes. The file tests write into temporary
 * folders and check the raw text, the results of failed saves and loads, and the bytes of a second
 * save. A test that needs an engine builds its own, so no state passes between tests.
 */
#include "model/SceneManager.h"
#include "model/Session.h"

#include "engine/AudioEngine.h"
#include "model/SessionRestore.h"
#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
// Lists direct children only, in document order, so a position in the result is also the child's
// index in the tree.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& c : tree)
        types.add (c.getType().toString());
    return types;
}

// A failed start comes back as text, so the caller's comparison prints the reason instead of an
// empty string.
juce::String run (const juce::String& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "could not start: " + command;
    // Read before waiting: a child that fills its output pipe would otherwise block and never
    // finish. The read lasts until the output closes, so the 20 seconds apply only to the exit
    // after it.
    auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return out.trim();
}
} // namespace

TEST (SessionCapture, FreshEngineDocumentShape)
{
    AudioEngine engine;
    const auto doc = session::capture (engine);

    EXPECT_EQ (doc.getType().toString(), "CindralSession");
    EXPECT_EQ ((int) doc["version"], 3);
    EXPECT_EQ ((int) doc["channelCount"], 0) << "0 follows the device, never the count in use";

    const auto types = childTypes (doc);
    // One Main, 128 Channels, Scenes and UserKeys make 131. An engine with no active aux bus adds
    // no Bus element.
    ASSERT_EQ (types.size(), 131);
    EXPECT_EQ (types[0], "Main");
    EXPECT_EQ (types.indexOf ("Bus"), -1);
    EXPECT_EQ (types[129], "Scenes");
    EXPECT_EQ (types[130], "UserKeys");
    // Main is child 0, so channel n is child n + 1; channel 127 is child 128, just before Scenes
    // at 129.
    for (int n = 0; n < 128; ++n)
    {
        const auto ch = doc.getChild (n + 1);
        ASSERT_EQ (ch.getType().toString(), "Channel");
        ASSERT_EQ ((int) ch["index"], n);
        ASSERT_EQ (ch.getNumChildren(), 0);
        // Asks for the property itself, because reading a missing one gives a void value that
        // would pass for false.
        ASSERT_TRUE (ch.hasProperty ("fxOff")) << "an empty chain still says fxOff";
    }
    EXPECT_EQ (doc.getChild (1)["sends"].toString(), "-60.00,-60.00,-60.00,-60.00,-60.00,-60.00,-60.00,-60.00");
}

TEST (SessionCapture, EncodesValuesAsStoredFilesExpect)
{
    AudioEngine engine;
    auto& ch = *engine.channels[4];
    ch.colour = 0x00000000;
    ch.faderDb = -6.0f;
    // -3.7 has no exact binary float, so widening it to double shows extra digits, while -6.0 is
    // exact and stays short.
    ch.trimDb = -3.7f;
    // Sends are written with two decimals: -0.001 becomes -0.00 with its sign kept, and 3.456
    // becomes 3.46.
    ch.sends[1] = -0.001f;
    ch.sends[2] = 3.456f;
    engine.auxBuses[6]->active = true;
    engine.auxBuses[6]->name = "IEM";

    auto slot = model_test::offlineSlot ("0123456789ab", "Gone", "Someone", juce::MemoryBlock ("\x01\x02\x03", 3));
    slot->keys = { 1000005, -3 };
    // The chain owns the slot from here on, so its keys had to be set before the move. Position -1
    // appends, which makes this slot the first Insert and the next one the second.
    ch.chain.addInsert (std::move (slot), -1);
    ch.chain.addInsert (model_test::offlineSlot ("ba9876543210", "Empty", "Someone", {}), -1);

    const auto doc = session::capture (engine);
    const auto bus = doc.getChild (1);
    EXPECT_EQ (bus.getType().toString(), "Bus");
    EXPECT_EQ ((int) bus["index"], 6);
    EXPECT_EQ (bus.getPropertyName (0).toString(), "index") << "index comes first";

    const auto c = doc.getChild (2 + 4);   // after "Main" and the one "Bus"
    ASSERT_EQ (c.getType().toString(), "Channel");
    auto xml = c.createXml();
    EXPECT_EQ (xml->getStringAttribute ("colour"), "0");
    EXPECT_EQ (xml->getStringAttribute ("faderDb"), "-6.0");
    // The expected text comes from the same juce::var conversion, so the test does not spell out
    // the digits itself.
    EXPECT_EQ (xml->getStringAttribute ("trimDb"), juce::var ((double) -3.7f).toString());
    EXPECT_NE (xml->getStringAttribute ("trimDb"), "-3.7") << "the widened float is written in full";
    EXPECT_EQ (xml->getStringAttribute ("sends"), "-60.00,-0.00,3.46,-60.00,-60.00,-60.00,-60.00,-60.00");

    ASSERT_EQ (c.getNumChildren(), 2);
    const auto first = c.getChild (0);
    EXPECT_EQ (first["uid"].toString(), "0123456789ab");
    EXPECT_EQ (first["keys"].toString(), "1000005,-3");
    EXPECT_EQ (first["state"].toString(), juce::MemoryBlock ("\x01\x02\x03", 3).toBase64Encoding());
    EXPECT_EQ (first.getChild (0).getType().toString(), "PLUGIN");
    EXPECT_EQ (first.getChild (0)["name"].toString(), "Gone");
    // A slot without keys leaves the property out instead of writing an empty one.
    EXPECT_FALSE (c.getChild (1).hasProperty ("keys"));
    // JUCE's own base64 form starts with the byte count and a dot, so an empty state is "0." and
    // not an empty string.
    EXPECT_EQ (c.getChild (1)["state"].toString(), "0.");

    // With false as the last argument the chain is left out completely: neither fxOff nor any
    // Insert is written.
    const auto bare = session::captureChannel (engine, 4, false);
    EXPECT_FALSE (bare.hasProperty ("fxOff"));
    EXPECT_EQ (bare.getNumChildren(), 0);
}

// The channel name holds an ampersand, quotes and angle brackets, so it survives only if the
// writer escapes them. Python's parser reads the file as a second opinion independent of JUCE.
TEST (SessionFile, WrittenFileIsWellFormedXmlWithCrlfAndDeclaration)
{
    AudioEngine engine;
    engine.channels[0]->name = "Kick & \"Sub\" <in>";
    engine.channels[0]->chain.addInsert (model_test::testPluginSlot(), -1);
    engine.sceneManager.add ("Verse");
    engine.userKeys.keys[0].name = "Tap";
    const auto file = testing_support::makeTempFolder ("session").getChildFile ("new/deeper/Show.pondera");

    ASSERT_TRUE (session::saveToFile (session::capture (engine), file)) << "missing folders are created";
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CindralSession"));
    // With each CRLF pair removed, a newline can remain only where one stood without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CRLF";

    const juce::String script =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "kids = [c.tag for c in root]\n"
        "ch0 = root.find('Channel')\n"
        "print(root.tag, root.get('version'), kids[0], kids.count('Channel'), kids[-2], kids[-1],"
        " ch0.get('name') == 'Kick & \"Sub\" <in>', ch0.find('Insert').find('PLUGIN') is not None,"
        " root.find('Scenes').find('Scene').get('name'))\n";
    const auto scriptFile = file.getSiblingFile ("check.py");
    scriptFile.replaceWithText (script);
    EXPECT_EQ (run ("python3 " + scriptFile.getFullPathName() + " " + file.getFullPathName()),
               "CindralSession 3 Main 128 Scenes UserKeys True True Verse");
}

TEST (SessionFile, SaveFailuresLeaveTheOldFileAndLoadFailuresGiveNothing)
{
    const auto folder = testing_support::makeTempFolder ("sessionfail");
    const auto file = folder.getChildFile ("A.pondera");
    ASSERT_TRUE (file.replaceWithText ("previous"));

    // An invalid tree must be refused before the target is touched, so the earlier contents are
    // still there.
    EXPECT_FALSE (session::saveToFile ({}, file));
    EXPECT_EQ (file.loadFileAsString(), "previous");

    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created and the save must report it.
    folder.getChildFile ("blocker").replaceWithText ("a file, not a folder");
    EXPECT_FALSE (session::saveToFile (juce::ValueTree ("CindralSession"), folder.getChildFile ("blocker/B.pondera")));

    EXPECT_FALSE (session::loadFromFile (folder.getChildFile ("missing.pondera")).isValid());
    folder.getChildFile ("junk.pondera").replaceWithText ("not <xml at all");
    EXPECT_FALSE (session::loadFromFile (folder.getChildFile ("junk.pondera")).isValid());
    // Loading asks only for well-formed XML. Turning away a root of the wrong type is left to
    // session::restore.
    folder.getChildFile ("other.pondera").replaceWithText ("<Something a=\"1\"/>");
    const auto other = session::loadFromFile (folder.getChildFile ("other.pondera"));
    EXPECT_TRUE (other.isValid());
    EXPECT_EQ (other.getType().toString(), "Something");
}

TEST (SessionFile, SaveLoadSaveIsByteForByte)
{
    AudioEngine engine;
    // The length of 18 is given because the state holds a zero byte, at which a plain C string
    // would end.
    engine.channels[1]->chain.addInsert (model_test::offlineSlot ("00000000beef", "Offline", "Other Co",
                                                                   juce::MemoryBlock ("state bytes \0 kept", 18)), -1);
    engine.channels[2]->chain.addInsert (model_test::makerPluginSlot(), -1);
    engine.channels[2]->faderDb = -12.3f;
    engine.sceneManager.add ("A");
    engine.userKeys.keys[2].kind = UserKey::Kind::mute;
    engine.userKeys.keys[2].channels = { 1, 2 };

    const auto folder = testing_support::makeTempFolder ("bytes");
    ASSERT_TRUE (session::saveToFile (session::capture (engine), folder.getChildFile ("1.pondera")));
    const auto loaded = session::loadFromFile (folder.getChildFile ("1.pondera"));
    // Saves the loaded tree directly with no engine in between, so a difference can come only from
    // writing or reading the file.
    ASSERT_TRUE (session::saveToFile (loaded, folder.getChildFile ("2.pondera")));

    juce::MemoryBlock a, b;
    folder.getChildFile ("1.pondera").loadFileAsData (a);
    folder.getChildFile ("2.pondera").loadFileAsData (b);
    EXPECT_EQ (a, b);
}
