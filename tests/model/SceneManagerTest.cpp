/*
 * Drives a scene list against a real engine: storing the mix, recalling it at once or as a fade,
 * stepping through and editing the list, and loading it from a tree. Most tests set channel values
 * directly, add a scene to store them, change the values and then recall, so a value that comes
 * back must have come from the scene. The fixture replaces the scene clock with a plain number; a
 * fade is advanced by raising that number and then calling timerCallback, in that order, without
 * any real waiting. Scenes are also edited through their value trees, which share their data with
 * the stored scene.
 */
#include "model/SceneManager.h"

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
struct SceneTest : ::testing::Test
{
    SceneTest()
    {
        model_test::useChannels (engine, 8);
        // The clock counts in milliseconds while fade times are in seconds, so adding 500 to nowMs
        // takes a two second fade a quarter of the way.
        scenes.clock = [this] { return nowMs; };
        scenes.onChange = [this] { ++changes; };
    }

    cindral::Channel& ch (int n) { return *engine.channels[(size_t) n]; }

    /** Adds a scene with fader n for channel 0, so scenes are told apart by level. */
    void addLevelScene (float db, const juce::String& name = {})
    {
        ch (0).faderDb = db;
        scenes.add (name);
    }

    cindral::AudioEngine engine;
    // Refers to the engine's own manager, so engine has to be declared, and thereby built, before
    // it.
    cindral::SceneManager& scenes = engine.sceneManager;
    double nowMs = 1000.0;
    int changes = 0;
};
} // namespace

TEST_F (SceneTest, GoAndBackStopAtTheEnds)
{
    addLevelScene (-10.0f);
    addLevelScene (-20.0f);
    addLevelScene (-30.0f);
    // Adding a scene makes it current, so a trip through the tree is used to get a filled list
    // with none current.
    scenes.fromTree (scenes.toTree().setProperty ("current", -1, nullptr));
    ASSERT_EQ (scenes.getCurrentIndex(), -1);

    // From -1, Back stays put instead of wrapping to the last scene, while Go moves to the first.
    scenes.back();
    EXPECT_EQ (scenes.getCurrentIndex(), -1) << "Back with none current";
    scenes.go();
    EXPECT_EQ (scenes.getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -10.0f);
    scenes.back();
    EXPECT_EQ (scenes.getCurrentIndex(), 0) << "Back on the first";
    // Three steps from scene 0 in a list of three: to 1, to 2, and a last one that stays on 2.
    scenes.go();
    scenes.go();
    scenes.go();
    EXPECT_EQ (scenes.getCurrentIndex(), 2) << "Go on the last does not wrap";
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -30.0f);
    scenes.back();
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -20.0f);

    // The fixture's onChange raises this counter, so an equal count shows that neither index
    // outside 0 to 2 sent a notice.
    const int before = changes;
    scenes.recall (7);
    scenes.recall (-1);
    EXPECT_EQ (changes, before) << "an invalid recall does nothing at all";
}

TEST_F (SceneTest, FadeZeroJumpsWithMutes)
{
    ch (1).mute = true;
    ch (2).faderDb = 4.0f;
    ch (2).sends[3] = -12.0f;
    scenes.add ("A");
    ch (1).mute = false;
    ch (2).faderDb = -40.0f;
    ch (2).sends[3] = -60.0f;

    // The scene has kept its default fade of zero, so all values are in place when recall returns
    // and no timer call is needed.
    scenes.recall (0);
    EXPECT_TRUE (ch (1).mute.load());
    EXPECT_FLOAT_EQ (ch (2).faderDb.load(), 4.0f);
    EXPECT_FLOAT_EQ (ch (2).sends[3].load(), -12.0f);
    EXPECT_FALSE (scenes.isFading());
}

TEST_F (SceneTest, TwoSecondFadeMovesLevelsAndMutesAtTheRightEnds)
{
    ch (0).faderDb = 0.0f;
    ch (1).mute = true;             // scene: muted
    ch (2).mute = false;            // scene: open
    ch (3).faderDb = -5.0f;         // scene: -5 (already within 0.01)
    ch (4).toMain = false;
    ch (0).pan = -1.0f;
    scenes.add ("Target");
    scenes.setFadeTime (0, 2.0);

    // Each value now differs from the scene in its own way: a long fader and pan move, a mute to
    // come on, a mute to go off, a difference of 0.005 dB, and a routing switch.
    ch (0).faderDb = -40.0f;
    ch (0).pan = 1.0f;
    ch (1).mute = false;
    ch (2).mute = true;
    ch (3).faderDb = -5.005f;
    ch (4).toMain = true;

    // A ChangeBroadcaster delivers its messages later on the message thread and may merge several
    // into one. That is why the test lets messages settle before reading this count, and expects
    // at least one rather than an exact number.
    std::atomic<int> changeMessages { 0 };
    struct Counter : juce::ChangeListener
    {
        explicit Counter (std::atomic<int>& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        std::atomic<int>& count;
    } counter (changeMessages);
    engine.addChangeListener (&counter);

    scenes.recall (0);
    EXPECT_TRUE (scenes.isFading());
    EXPECT_FALSE (ch (2).mute.load()) << "a mute that goes off opens at once";
    EXPECT_FALSE (ch (1).mute.load()) << "a mute that comes on waits for the end";
    EXPECT_FALSE (ch (4).toMain.load()) << "routing changes at once";
    EXPECT_FLOAT_EQ (ch (3).faderDb.load(), -5.0f) << "a difference within 0.01 is stored at once";
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -40.0f);

    // 500 of 2000 ms is a quarter: the fader goes from -40 to -40 + 40 / 4 = -30 dB, and the pan
    // from 1 to 1 - 2 / 4 = 0.5.
    nowMs += 500.0;
    scenes.timerCallback();
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -30.0f) << "a fader fades linearly in dB";
    EXPECT_FLOAT_EQ (ch (0).pan.load(), 0.5f);
    EXPECT_FALSE (ch (1).mute.load());

    // The full 2000 ms have now passed, so the levels land exactly on the scene's values and the
    // mute held back until now comes on.
    nowMs += 1500.0;
    scenes.timerCallback();
    EXPECT_FALSE (scenes.isFading());
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (ch (0).pan.load(), -1.0f);
    EXPECT_TRUE (ch (1).mute.load());

    testing_support::settleMessages (50);
    EXPECT_GE (changeMessages.load(), 1);
    // The listener is a local object and must be taken off before it goes out of scope, as the
    // engine outlives it.
    engine.removeChangeListener (&counter);
}

TEST_F (SceneTest, RecallDuringAFadeFinishesItFirst)
{
    ch (0).faderDb = 0.0f;
    ch (1).mute = true;
    scenes.add ("Loud");
    ch (0).faderDb = -20.0f;
    scenes.add ("Quiet");           // muted too: stored at once only if the first fade finished
    ch (1).mute = false;
    scenes.setFadeTime (0, 2.0);
    scenes.setFadeTime (1, 2.0);

    scenes.recall (0);               // -20 -> 0, mute due at the end
    nowMs += 1000.0;
    scenes.timerCallback();
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -10.0f);

    scenes.recall (1);               // finishes at 0 dB with the mute on, then fades from there
    // Both scenes hold this mute on. Without finishing the first fade it would still be off here,
    // waiting for the end of the second one.
    EXPECT_TRUE (ch (1).mute.load()) << "the first fade's mute came on";
    EXPECT_TRUE (scenes.isFading());
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), 0.0f);
    // Half of the second fade, from 0 to -20 dB, gives -10. Had it started from the -10 dB where
    // the first fade stood, the value would now be -15.
    nowMs += 1000.0;
    scenes.timerCallback();
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -10.0f);
}

TEST_F (SceneTest, RecallSafeChannelsAndRightHalvesAreLeftAlone)
{
    auto slot = model_test::testPluginSlot();
    ASSERT_NE (slot->plugin, nullptr);
    // The pointer is taken before the slot moves into the chain, which owns the plug-in from then
    // on; slot itself is empty afterwards.
    auto* plugin = slot->plugin.get();
    ch (0).chain.addInsert (std::move (slot), -1);

    ch (0).faderDb = -3.0f;
    ASSERT_TRUE (model_test::setParameter (*plugin, "Gain", 0.25f));
    scenes.add ("A");

    ch (0).faderDb = -9.0f;
    model_test::setParameter (*plugin, "Gain", 0.75f);
    ch (0).chain.getSlot (0)->bypassed = true;
    // Recall safe has to shield the fader, the plug-in's state and its bypass, so all three were
    // moved away from the scene first.
    ch (0).recallSafe = true;
    scenes.recall (0);
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -9.0f);
    EXPECT_NEAR (model_test::getParameter (*plugin, "Gain"), 0.75f, 1e-4);
    EXPECT_TRUE (ch (0).chain.getSlot (0)->bypassed.load());

    // The same scene is recalled again with the flag off. All three values now return, which shows
    // that it was the flag, not an empty scene, that held them.
    ch (0).recallSafe = false;
    scenes.recall (0);
    EXPECT_FLOAT_EQ (ch (0).faderDb.load(), -3.0f);
    EXPECT_NEAR (model_test::getParameter (*plugin, "Gain"), 0.25f, 1e-4) << "state recalled by position and identifier";
    EXPECT_FALSE (ch (0).chain.getSlot (0)->bypassed.load());
}

TEST_F (SceneTest, PluginRecallMatchesPositionAndIdentifier)
{
    auto loaded = model_test::testPluginSlot();
    auto* plugin = loaded->plugin.get();
    ch (0).chain.addInsert (std::move (loaded), -1);
    // An offline slot has no running plug-in, so its state lives in savedState alone.
    ch (0).chain.addInsert (model_test::offlineSlot ("0000000000aa", "Away", "Tessera Test Works", {}), -1);

    model_test::setParameter (*plugin, "Gain", 0.2f);
    ch (0).chain.getSlot (1)->savedState = juce::MemoryBlock ("old", 3);
    scenes.add ("A");
    // Copying a ValueTree copies a reference to shared data, so the edits below change the stored
    // scene itself.
    auto mix = scenes.getScene (0)->mix;
    auto chElement = mix.getChildWithProperty ("index", 0);
    ASSERT_EQ (chElement.getNumChildren(), 2);
    chElement.getChild (1).setProperty ("state", juce::MemoryBlock ("new!", 4).toBase64Encoding(), nullptr);
    // A third entry for a chain of two slots: recall has to pass over a position that has no slot.
    juce::ValueTree extra ("Ins");
    extra.setProperty ("id", "x", nullptr).setProperty ("bypassed", true, nullptr);
    chElement.appendChild (extra, nullptr);

    model_test::setParameter (*plugin, "Gain", 0.9f);
    // Scenes start with plug-in recall on, so the first toggle turns it off and the second,
    // further down, turns it on again.
    scenes.togglePlugins (0);
    scenes.recall (0);
    EXPECT_NEAR (model_test::getParameter (*plugin, "Gain"), 0.9f, 1e-4) << "plugins off: no state";
    EXPECT_EQ (ch (0).chain.getSlot (1)->savedState, juce::MemoryBlock ("old", 3));

    scenes.togglePlugins (0);
    scenes.recall (0);
    EXPECT_NEAR (model_test::getParameter (*plugin, "Gain"), 0.2f, 1e-4);
    EXPECT_EQ (ch (0).chain.getSlot (1)->savedState, juce::MemoryBlock ("new!", 4)) << "an offline slot keeps the state for its load";

    // A different plug-in at the position keeps its settings.
    chElement.getChild (0).setProperty ("id", "something else", nullptr).setProperty ("bypassed", true, nullptr);
    // Bypass follows the same match as state: the identifier in the scene no longer fits the slot
    // at position 0, so its bypassed value is not applied.
    scenes.recall (0);
    EXPECT_FALSE (ch (0).chain.getSlot (0)->bypassed.load());
}

TEST_F (SceneTest, SendsTextAppliesOnlyThePiecesGiven)
{
    scenes.add ("A");
    auto chElement = scenes.getScene (0)->mix.getChildWithProperty ("index", 1);

    struct Case { const char* sends; std::array<float, 8> expected; };
    // Three pieces set three sends and leave five alone; of ten pieces the last two are dropped.
    // In the last row "x" and the empty piece read as 0, 1e30 and 12 are cut to 10, -1e30 and -70
    // are raised to -60, and nan and inf end at -60.
    const Case cases[] {
        { "-1,-2,-3", { -1, -2, -3, -60, -60, -60, -60, -60 } },
        { "1,2,3,4,5,6,7,8,9,10", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "x,,nan,inf,1e30,-1e30,-70,12", { 0, 0, -60, -60, 10, -60, -60, 10 } },
    };
    for (const auto& c : cases)
    {
        // Starting each case from -60 keeps a level from the case before from passing for one that
        // was applied.
        for (auto& s : ch (1).sends)
            s = -60.0f;
        chElement.setProperty ("sends", c.sends, nullptr);
        scenes.recall (0);
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (ch (1).sends[(size_t) i].load(), c.expected[(size_t) i]) << c.sends << " send " << i;
    }
}

TEST_F (SceneTest, DamagedValuesFromAFileAreMadeSafe)
{
    juce::ValueTree tree ("Scenes");
    juce::ValueTree scene ("Scene");
    // The fade is limited while the tree is loaded: 1e30 becomes 30 seconds, as checked before any
    // recall.
    scene.setProperty ("fade", 1.0e30, nullptr);
    juce::ValueTree mix ("Mix");
    mix.setProperty ("crowdMode", 5, nullptr);
    // An infinite level ends at 0 dB instead of the top of the fader. The finite but huge "1e30"
    // on channel 2 is clamped to 10, and its "nan" pan becomes centre.
    mix.appendChild (juce::ValueTree ("Main").setProperty ("fader", std::numeric_limits<double>::infinity(), nullptr), nullptr);
    mix.appendChild (juce::ValueTree ("Ch").setProperty ("index", 2, nullptr).setProperty ("fader", "1e30", nullptr)
                         .setProperty ("pan", "nan", nullptr), nullptr);
    // This entry and the next two have indices that fit no channel or bus: the largest int, a
    // negative one and 1e30. Recall must skip them rather than index an array with them.
    mix.appendChild (juce::ValueTree ("Ch").setProperty ("index", 2147483647, nullptr).setProperty ("fader", 3.0, nullptr), nullptr);
    mix.appendChild (juce::ValueTree ("Ch").setProperty ("index", -3, nullptr).setProperty ("fader", 3.0, nullptr), nullptr);
    mix.appendChild (juce::ValueTree ("Bus").setProperty ("index", 1e30, nullptr).setProperty ("fader", 3.0, nullptr), nullptr);
    scene.appendChild (mix, nullptr);
    tree.appendChild (scene, nullptr);
    scenes.fromTree (tree);

    EXPECT_DOUBLE_EQ (scenes.getScene (0)->fade, 30.0);
    // Both faders start at -6, a value the scene does not hold, so the 0 and the 10 expected below
    // can come from the recall alone.
    ch (2).faderDb = -6.0f;
    engine.mainBus.faderDb = -6.0f;
    // With the 30 seconds from the file, the levels would be fading instead of set when recall
    // returns.
    scenes.setFadeTime (0, 0.0);
    scenes.recall (0);
    EXPECT_EQ (engine.crowdMode.load(), 2);
    EXPECT_FLOAT_EQ (engine.mainBus.faderDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (ch (2).faderDb.load(), 10.0f) << "a huge level clamps to the top of the fader";
    EXPECT_FLOAT_EQ (ch (2).pan.load(), 0.0f);
}

TEST_F (SceneTest, ListEditingKeepsTheCurrentSceneFollowing)
{
    for (int i = 0; i < 4; ++i)
        scenes.add ({});            // each goes after the current one
    EXPECT_EQ (scenes.getScene (3)->name, "Scene 4");
    EXPECT_EQ (scenes.getCurrentIndex(), 3);

    // current and newCurrent follow the same scene before and after the move; step is relative to
    // index.
    struct Case { int current, index, step, newCurrent; juce::String order; };
    const Case cases[] {
        { 1, 1, 1, 2, "Scene 1,Scene 3,Scene 2,Scene 4" },
        { 2, 1, 1, 1, "Scene 1,Scene 3,Scene 2,Scene 4" },
        { 1, 2, -1, 2, "Scene 1,Scene 3,Scene 2,Scene 4" },
        { 3, 3, 1, 3, "Scene 1,Scene 2,Scene 3,Scene 4" },
        { 0, 0, -1, 0, "Scene 1,Scene 2,Scene 3,Scene 4" },
        { 0, 3, -5, 1, "Scene 4,Scene 1,Scene 2,Scene 3" },
    };
    // Each case starts from a copy of this tree, because setting "current" on the tree itself
    // would change it for the cases after.
    const auto start = scenes.toTree();
    for (const auto& c : cases)
    {
        scenes.fromTree (start.createCopy().setProperty ("current", c.current, nullptr));
        // The target is limited to the list: moving index 3 by -5 puts Scene 4 first and pushes
        // the current scene from 0 to 1. Moving index 1 down by one while 2 is current pulls the
        // current scene up to 1.
        scenes.move (c.index, c.step);
        juce::StringArray names;
        for (int i = 0; i < scenes.getNumScenes(); ++i)
            names.add (scenes.getScene (i)->name);
        EXPECT_EQ (names.joinIntoString (","), c.order) << c.index << " by " << c.step;
        EXPECT_EQ (scenes.getCurrentIndex(), c.newCurrent) << c.index << " by " << c.step;
    }

    struct Removal { int current, index, newCurrent; };
    // Removing the current scene selects the one before it, so 2 becomes 1 and 0 becomes -1, none.
    // Removing an earlier scene shifts the index down by one, and removing a later one leaves it.
    for (const auto& r : { Removal { 2, 2, 1 }, Removal { 0, 0, -1 }, Removal { 2, 0, 1 }, Removal { 1, 3, 1 } })
    {
        scenes.fromTree (start.createCopy().setProperty ("current", r.current, nullptr));
        scenes.remove (r.index);
        EXPECT_EQ (scenes.getCurrentIndex(), r.newCurrent) << "remove " << r.index << " with " << r.current;
        EXPECT_EQ (scenes.getNumScenes(), 3);
    }

    scenes.fromTree (start.createCopy().setProperty ("current", 0, nullptr));
    // The new scene goes in right after the current one, at 1, but is named by the new length of
    // the list, hence "Scene 5".
    scenes.add ({});
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
    EXPECT_EQ (scenes.getScene (1)->name, "Scene 5");
    scenes.rename (1, "  Chorus ");
    // A name that is blank after trimming is ignored, so "Chorus" stays.
    scenes.rename (1, "   ");
    EXPECT_EQ (scenes.getScene (1)->name, "Chorus");
    // Fade times are held between 0 and 30 seconds.
    scenes.setFadeTime (1, -1.0);
    EXPECT_DOUBLE_EQ (scenes.getScene (1)->fade, 0.0);
    scenes.setFadeTime (1, 45.0);
    EXPECT_DOUBLE_EQ (scenes.getScene (1)->fade, 30.0);
}

TEST_F (SceneTest, TreeRoundTripsAndFillsDefaults)
{
    addLevelScene (-4.5f, "Verse");
    scenes.setFadeTime (0, 1.5);
    scenes.togglePlugins (0);
    const auto tree = scenes.toTree();

    // A second engine starts without these scenes, so an equal tree must come wholly from what was
    // loaded.
    cindral::AudioEngine other;
    other.sceneManager.fromTree (tree);
    EXPECT_TRUE (other.sceneManager.toTree().isEquivalentTo (tree));

    // The type of the root is not checked, and children other than "Scene" are skipped. Three
    // scenes remain, so a current index of 7 is cut to 2. The default name counts scenes, not
    // children: the last one is the fourth child but becomes "Scene 3".
    juce::ValueTree odd ("Whatever");
    odd.setProperty ("current", 7, nullptr);
    odd.appendChild (juce::ValueTree ("Scene"), nullptr);
    odd.appendChild (juce::ValueTree ("Note"), nullptr);
    odd.appendChild (juce::ValueTree ("Scene"), nullptr);
    odd.appendChild (juce::ValueTree ("Scene"), nullptr);
    other.sceneManager.fromTree (odd);
    EXPECT_EQ (other.sceneManager.getNumScenes(), 3);
    EXPECT_EQ (other.sceneManager.getCurrentIndex(), 2);
    EXPECT_EQ (other.sceneManager.getScene (2)->name, "Scene 3");
    EXPECT_TRUE (other.sceneManager.getScene (2)->plugins);
    EXPECT_FALSE (other.sceneManager.getScene (2)->mix.isValid());
    other.sceneManager.recall (2);
    EXPECT_EQ (other.sceneManager.getCurrentIndex(), 2) << "an empty scene still becomes current";

    // An invalid tree empties the list and leaves no scene current.
    other.sceneManager.fromTree ({});
    EXPECT_EQ (other.sceneManager.getNumScenes(), 0);
    EXPECT_EQ (other.sceneManager.getCurrentIndex(), -1);
}

TEST_F (SceneTest, CaptureHoldsChannelsInUseOnly)
{
    ch (2).stereo = true;
    // A channel that is the right half of a pair gets no entry of its own, so Ch3 is absent below,
    // while its stereo neighbour Ch2 stays.
    ch (3).pairedRight = true;
    engine.auxBuses[4]->active = true;
    engine.crowdMode = 1;
    const auto mix = scenes.captureMix();
    juce::StringArray shape;
    for (const auto& e : mix)
        shape.add (e.getType().toString() + (e.hasProperty ("index") ? e["index"].toString() : juce::String()));
    // The main bus comes first, then active buses, then channels. Bus4 is there because it was
    // made active above; the inactive buses are left out.
    EXPECT_EQ (shape.joinIntoString (" "), "Main Bus4 Ch0 Ch1 Ch2 Ch4 Ch5 Ch6 Ch7");
    // Child 2 is Ch0, after Main and Bus4. All eight sends are written, with two decimals, even at
    // the lowest level.
    EXPECT_EQ (mix.getChild (2)["sends"].toString(), "-60.00,-60.00,-60.00,-60.00,-60.00,-60.00,-60.00,-60.00");
    EXPECT_EQ ((int) mix["crowdMode"], 1);
}

TEST_F (SceneTest, EveryRecallMarksARunningRecordingWithTheSceneName)
{
    addLevelScene (-10.0f, "Verse");
    // The name holds characters outside ASCII, given as UTF-8 bytes, so it has to be wrapped in
    // CharPointer_UTF8; a plain char pointer is taken as ASCII by juce::String.
    addLevelScene (-20.0f, juce::CharPointer_UTF8 ("Ch\xc5\x93ur \xe2\x80\x93 fin"));
    scenes.recall (0);
    EXPECT_TRUE (engine.recording.markers.empty()) << "nothing is recording";

    const auto take = testing_support::makeTempFolder ("scene-markers").getChildFile ("Take");
    std::string error;
    ASSERT_TRUE (engine.recording.start (take.getFullPathName().toStdString(), 48000.0, "Show",
                                         { { 0, "Vox", "" } }, error)) << error;

    // Scene 0 is current, so Go recalls the second scene, Back returns to "Verse" and the last
    // recall repeats it: three markers in that order.
    scenes.go();
    scenes.recall (7);   // no such scene: no marker
    scenes.back();
    scenes.recall (0);   // the scene already current still marks

    std::vector<std::string> names;
    for (const auto& m : engine.recording.markers)
        names.push_back (m.name);
    EXPECT_EQ (names, (std::vector<std::string> { "Ch\xc5\x93ur \xe2\x80\x93 fin", "Verse", "Verse" }));
    // The file is read while the recording still runs, so a marker has to reach the disk when it
    // is set, not when the recording stops.
    EXPECT_TRUE (take.getChildFile ("Markers.csv").loadFileAsString().contains (
        juce::CharPointer_UTF8 ("Ch\xc5\x93ur \xe2\x80\x93 fin")));

    engine.recording.stop();
}
