// The plug-in and delay list of the user key editor, on real plug-ins: the
// project's test VST3 and real LV2 delays, in process and in a sandbox worker.
#include "model/UserKeys.h"
#include "ui/userkeys/UserKeyEditor.h"

#include "engine/AudioEngine.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/Theme.h"
#include "ui/userkeys/EditorParts.h"
#include "ui/userkeys/KindTable.h"

#include <gtest/gtest.h>

using cindral::UserKey;
using cindral::UserKeyEditor;
using Kind = cindral::UserKey::Kind;

namespace
{
// Tests the user key editor's list from two sides. The first suite loads real plug-ins, once in
// process and once sandboxed, and checks which control a ticked delay gets and which tempo value
// goes out. The second uses helper-made slots with fixed uids and clicks at pixel positions, to
// check grouping, filtering, choosing, the note menu and the problem text. Both edit key 0 and
// replace sendTempo, so a tempo is recorded or dropped instead of reaching a plug-in. Keys refer
// to plug-ins by uid, which is how the tests find them again.
constexpr const char* lspSlapDelay = "http://lsp-plug.in/plugins/lv2/slap_delay_mono";

// The bool parameter says whether plug-ins run in a sandbox. It is set on the engine in the
// constructor, before a test adds its first plug-in.
struct UserKeyDelaysTest : ::testing::TestWithParam<bool>
{
    UserKeyDelaysTest()
    {
        cindral::theme::startUp();
        engine.sandboxThirdParty = GetParam();
        engine.prepare (48000.0, 256, 0, 2);
        engine.setChannelCount (4);
        engine.channels[0]->name = "Vocal";
        engine.channels[1]->name = "Guitar";
        // Records the slot's uid, not the slot itself, so that an entry can be compared without
        // the plug-in.
        engine.userKeys.sendTempo = [this] (cindral::InsertSlot& s, int param, double value, bool ms) {
            sent.push_back ({ s.uid, param, value, ms });
        };
    }

    cindral::InsertSlot& add (int chain, const juce::String& plugin)
    {
        juce::String error;
        const auto description = testing_support::describePlugin (plugin);
        EXPECT_TRUE (engine.addPlugin (chain, description, -1, error)) << error;
        auto* c = engine.chainFor (chain);
        // Position -1 puts the plug-in at the end of the chain, so the last slot is the new one.
        return *c->getSlot (c->getNumSlots() - 1);
    }

    /** The list item for a slot. */
    static UserKeyEditor::List::Item itemOf (const UserKeyEditor::List& list, const cindral::InsertSlot& s)
    {
        for (const auto& item : list.items)
            if (item.uid == s.uid)
                return item;
        // ASSERT macros need a function that returns void, so this marks the test as failed and
        // hands back an empty item.
        ADD_FAILURE() << "no item for " << s.uid;
        return {};
    }

    struct Sent { juce::String uid; int param; double value; bool ms; };

    cindral::AudioEngine engine;
    std::vector<Sent> sent;
};
} // namespace

TEST_P (UserKeyDelaysTest, RealDelaysGetTheirTimeOrTempoControl)
{
    auto& x42 = add (0, testing_support::lv2::x42Delay);
    auto& lsp = add (1, lspSlapDelay);
    auto& vst = add (1, testing_support::testPluginBundle().getFullPathName());
    // Makes sure the parameter took effect; otherwise both runs could test the same way of
    // loading.
    ASSERT_EQ (x42.sandboxed != nullptr, GetParam());

    auto& key = engine.userKeys.keys[0];
    key.kind = Kind::tap;
    // At 100 bpm a beat lasts 60000 / 100 = 600 ms, the value expected below for a time control at
    // note 1.0.
    key.bpm = 100.0;
    UserKeyEditor editor (engine, 0);
    auto& list = editor.parts().list;
    list.rebuild (false);
    juce::StringArray problems;
    list.onProblem = [&problems] (const juce::String& p) { problems.add (p); };

    list.setOne (itemOf (list, x42), true);
    ASSERT_EQ (key.taps.size(), 1u);
    EXPECT_EQ (key.taps[0].paramName, "Delay Time");
    EXPECT_TRUE (key.taps[0].ms);
    EXPECT_DOUBLE_EQ (key.taps[0].note, 1.0);
    ASSERT_FALSE (sent.empty()) << "the new delay gets the key's tempo at once";
    EXPECT_DOUBLE_EQ (sent.back().value, 600.0);

    list.setOne (itemOf (list, lsp), true);
    ASSERT_EQ (key.taps.size(), 2u);
    EXPECT_EQ (key.taps[1].paramName, "Tempo");
    // This delay has a tempo control, so its tap is marked as not being in milliseconds.
    EXPECT_FALSE (key.taps[1].ms);

    // The plug-in has neither kind of control: no tap is added, and the message names both plug-in
    // and channel.
    list.setOne (itemOf (list, vst), true);
    EXPECT_EQ (key.taps.size(), 2u);
    ASSERT_EQ (problems.size(), 1);
    EXPECT_EQ (problems[0], "No time or tempo control found on " + vst.description.name + " (Guitar).");

    // Choosing a delay the key already has adds nothing; unticking removes it.
    list.setOne (itemOf (list, x42), true);
    EXPECT_EQ (key.taps.size(), 2u);
    list.setOne (itemOf (list, x42), false);
    ASSERT_EQ (key.taps.size(), 1u);
    // The remaining tap moves up to index 0, so removal must go by uid and not by position.
    EXPECT_EQ (key.taps[0].uid, lsp.uid);
}

INSTANTIATE_TEST_SUITE_P (InProcessAndSandboxed, UserKeyDelaysTest, ::testing::Values (false, true),
                          [] (const auto& param) { return param.param ? "Sandboxed" : "InProcess"; });

//==============================================================================
namespace
{
// Vocal holds one plug-in, Choir and Keys two each, and Tuner occurs on two channels. That covers
// single rows, groups and repeated names. The slots are added before the editor is made, so its
// first list already has them.
struct UserKeyListTest : ::testing::Test
{
    UserKeyListTest()
    {
        cindral::theme::startUp();
        engine.setChannelCount (3);
        engine.channels[0]->name = "Vocal";
        engine.channels[1]->name = "Choir";
        engine.channels[2]->name = "Keys";
        add (0, "Tuner", "t0");
        add (1, "Comp", "c1");
        add (1, "Verb", "v1");
        add (2, "Tuner", "t2");
        add (2, "Echo", "e2");
        engine.userKeys.sendTempo = [] (cindral::InsertSlot&, int, double, bool) {};
        editor = std::make_unique<UserKeyEditor> (engine, 0);
        editor->onChange = [this] { ++changes; };
    }

    void add (int chain, const juce::String& name, const juce::String& uid)
    {
        // Replaces the slot's uid with a short fixed one that the tests can name.
        mixer_test::addSlot (*engine.chainFor (chain), name).uid = uid;
    }

    UserKeyEditor::List& list() { return editor->parts().list; }

    /** The top of row r. */
    int topOf (int r)
    {
        // Rows differ in height, so the heights above are added up. With Choir open, row 3 starts
        // at 34 + 34 + 28 = 96.
        int y = 0;
        for (int i = 0; i < r; ++i)
            y += UserKeyEditor::List::heightOf (list().rows[(size_t) i]);
        return y;
    }

    // Calls the list's handler directly, 5 px below the row's top. Only x decides which part of
    // the row is hit.
    void clickRow (int r, int x) { list().mouseDown (mixer_test::mouseAt (list(), { (float) x, (float) topOf (r) + 5.0f })); }

    cindral::AudioEngine engine;
    std::unique_ptr<UserKeyEditor> editor;
    int changes = 0;
};
} // namespace

TEST_F (UserKeyListTest, GroupsOfOneAreSingleRowsAndHeadersOpenAndClose)
{
    auto& l = list();
    ASSERT_EQ (l.rows.size(), 3u);
    // Row types are 0 for a group's header, 1 for a plug-in inside an open group and 2 for a group
    // of one.
    EXPECT_EQ (l.rows[0].type, 2) << "a group of one plug-in is one row, never a header";
    EXPECT_EQ (l.rows[1].type, 0);
    EXPECT_EQ (l.rows[2].type, 0);
    EXPECT_EQ (l.getHeight(), 102) << "at least 102 px";
    EXPECT_EQ (editor->parts().openAll.getButtonText(), "Open all");

    clickRow (1, 200);  // opens Choir, without onChange
    EXPECT_EQ (changes, 0);
    ASSERT_EQ (l.rows.size(), 5u);
    EXPECT_EQ (l.rows[2].type, 1);
    // The single row and the two headers take 34 px each, Choir's two plug-ins 28 px each: 102 +
    // 56 = 158.
    EXPECT_EQ (l.getHeight(), 34 * 3 + 28 * 2);

    // Calling onClick directly runs the handler at once, with no message loop. The same button
    // opens or closes, depending on the state its text shows.
    editor->parts().openAll.onClick();
    EXPECT_EQ (l.rows.size(), 7u);
    EXPECT_EQ (editor->parts().openAll.getButtonText(), "Close all");
    editor->parts().openAll.onClick();
    EXPECT_EQ (l.rows.size(), 3u);
}

TEST_F (UserKeyListTest, HeaderBoxChoosesTheWholeGroupAndJoinersTakeTheKeysState)
{
    auto& key = editor->key();
    auto* verb = cindral::UserKeys::find (engine, "v1");
    auto* comp = cindral::UserKeys::find (engine, "c1");

    key.off = true;  // the key has its plug-ins switched off
    // On a header, x values of 30, 40 and 51 hit the box, while 200 in the test above opened the
    // group.
    clickRow (1, 30);
    EXPECT_EQ (key.plugins, juce::StringArray ({ "c1", "v1" }));
    EXPECT_TRUE (verb->bypassed.load()) << "a plug-in joining a switched-off key goes off";
    EXPECT_EQ (changes, 1);

    clickRow (1, 51);  // all chosen: the box drops them all
    EXPECT_TRUE (key.plugins.isEmpty());
    EXPECT_TRUE (verb->bypassed.load()) << "dropping a plug-in is no switch";

    // Writing the flag switches no plug-in, so Verb is still bypassed here. Only the click that
    // follows can switch it on.
    key.off = false;
    clickRow (1, 40);
    EXPECT_FALSE (comp->bypassed.load());
    EXPECT_FALSE (verb->bypassed.load()) << "joining a key that is on switches it on";

    clickRow (0, 300);  // the single row toggles its plug-in
    EXPECT_TRUE (key.plugins.contains ("t0"));
    EXPECT_EQ (editor->parts().openAll.getButtonText(), "Open all");
}

TEST_F (UserKeyListTest, FilterMatchesPluginsOrAWholeChannel)
{
    auto& l = list();
    l.setFilter ("  tuner ");
    // The filter is trimmed and matched without regard to case, so this finds both plug-ins called
    // Tuner.
    EXPECT_EQ (l.filter, "tuner");
    // Keys keeps its header although only one of its two plug-ins matches, and shows that one
    // although the group was never opened. Echo stays out.
    ASSERT_EQ (l.rows.size(), 3u) << "Vocal's single row, Keys' header and its Tuner";
    EXPECT_EQ (l.rows[1].type, 0);
    EXPECT_EQ (l.rows[2].type, 1);

    l.setFilter ("choir");
    ASSERT_EQ (l.rows.size(), 3u) << "all of Choir's plug-ins, though the group is closed";
    EXPECT_EQ (l.rows[1].type, 1);
    EXPECT_EQ (l.rows[2].type, 1);

    l.setFilter ("nothing here");
    EXPECT_TRUE (l.rows.empty());
}

TEST_F (UserKeyListTest, PickEveryChoosesEveryPluginOfAName)
{
    const auto entries = editor->pickEveryEntries();
    // Five plug-ins give four names, in alphabetical order, each with its count.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].first, "Comp");
    EXPECT_EQ (entries[3].first, "Verb");
    EXPECT_EQ (entries[2].second, 2) << "two Tuners";

    editor->key().plugins = { "t2" };
    editor->pickEvery ("Tuner");
    // The plug-in chosen before keeps its place and the missing one is added behind it.
    EXPECT_EQ (editor->key().plugins, juce::StringArray ({ "t2", "t0" })) << "nothing twice";
    EXPECT_GT (changes, 0);
    EXPECT_GT (list().openGroups.count (2), 0u) << "the group of a chosen plug-in opens";

    // Clear switches them back on first.
    editor->key().off = true;
    // Setting off on the key does not bypass anything by itself, so the plug-in is bypassed by
    // hand to give clearing something to undo.
    cindral::UserKeys::find (engine, "t0")->bypassed = true;
    editor->clearPlugins();
    EXPECT_TRUE (editor->key().plugins.isEmpty());
    EXPECT_FALSE (editor->key().off);
    EXPECT_FALSE (cindral::UserKeys::find (engine, "t0")->bypassed.load());
}

TEST_F (UserKeyListTest, TheNoteMenuOpensOnlyOnTheRightOfATimeDelay)
{
    auto& key = editor->key();
    key.kind = Kind::tap;
    key.taps = { { "t0", 3, "Time", true, 1.0 }, { "e2", 4, "Tempo", false, 1.0 } };
    // The taps were written straight into the key, so the list must be rebuilt to show them. Keys
    // is open afterwards, which gives Echo a row.
    editor->parts().list.rebuild (true);
    auto& l = list();
    // A fixed width makes distances from the right edge known.
    l.setSize (500, l.getHeight());
    juce::StringArray menus;
    // Takes the place of the real menu and notes whose menu was asked for.
    l.showNoteMenu = [&menus] (const juce::String& uid, juce::Rectangle<int>) { menus.add (uid); };

    // The menu zone is measured from the right edge: 99 px in still opens the menu, 101 px in
    // counts as a click on the row.
    clickRow (0, 500 - 99);  // Vocal's Tuner: a time control
    EXPECT_EQ (menus, juce::StringArray ({ "t0" }));
    EXPECT_EQ (key.taps.size(), 2u) << "the menu click ticks nothing";

    clickRow (0, 500 - 101);  // left of the zone: unticks
    EXPECT_EQ (key.taps.size(), 1u);

    // Keys (row 1 header, open) holds Echo, a tempo control: the zone unticks it.
    int echoRow = -1;
    // A row holds only a group index and an item index, so the uid is reached through the group's
    // items.
    for (int r = 0; r < (int) l.rows.size(); ++r)
        if (l.rows[(size_t) r].type == 1 && l.groups[(size_t) l.rows[(size_t) r].group].items[(size_t) l.rows[(size_t) r].item].uid == "e2")
            echoRow = r;
    // Without this stop, a row of -1 would have its top at 0 and the click would land on Vocal.
    ASSERT_GE (echoRow, 0);
    clickRow (echoRow, 490);
    EXPECT_TRUE (key.taps.empty());
    EXPECT_EQ (menus.size(), 1);

    key.taps = { { "t0", 3, "Time", true, 1.0 } };
    l.chooseNote ("t0", 4);
    // Note 1.0 is one beat, so 0.75 is a dotted eighth.
    EXPECT_DOUBLE_EQ (key.taps[0].note, 0.75);
    l.chooseNote ("t0", 12);  // no such entry: nothing
    EXPECT_DOUBLE_EQ (key.taps[0].note, 0.75);
}

TEST_F (UserKeyListTest, AnEmptySessionSaysSoAndUnusedMixesAreNowhere)
{
    engine.addAuxBus ("Wedge", false, true);
    add (1000, "Gate", "g0");
    // Naming the bus does not put it in use; only addAuxBus did that, for the first one. Chain ids
    // for mixes are 1000 plus the bus index, so this one is 1005.
    engine.auxBuses[5]->name = "Spare";
    add (1005, "Hidden", "h0");  // a place not in use

    auto& l = list();
    l.rebuild (false);
    bool wedge = false;
    for (const auto& g : l.groups)
    {
        EXPECT_NE (g.chainName, "Spare");
        wedge = wedge || g.id == 1000;
    }
    EXPECT_TRUE (wedge);

    editor->setKind (Kind::masterFx);
    EXPECT_EQ (editor->parts().target.getNumItems(), 2) << "Main L/R and Wedge";
}

TEST_F (UserKeyListTest, ADelayThatIsNotRunningIsReportedAndTheProblemStays)
{
    // The final false gives a slot whose plug-in is not running, so there are no parameters to
    // search for a time control.
    auto& held = mixer_test::addSlot (*engine.chainFor (0), "Echo Box", "Other Maker", 0, false);
    held.uid = "off1";
    auto& key = editor->key();
    editor->setKind (Kind::setTempo);
    auto& parts = editor->parts();
    parts.list.rebuild (false);
    UserKeyEditor::List::Item item;
    for (const auto& i : parts.list.items)
        if (i.uid == "off1")
            item = i;
    // An item that was not found would be empty, and the checks below would then say nothing about
    // this plug-in.
    ASSERT_EQ (item.uid, "off1");

    parts.list.setOne (item, true);
    EXPECT_TRUE (key.taps.empty());
    EXPECT_EQ (parts.problem.getText(), "Echo Box isn't running, so its time can't be found.");
    EXPECT_EQ (parts.problem.findColour (juce::Label::textColourId), cindral::theme::colour::amber);

    editor->update();
    EXPECT_TRUE (parts.problem.getText().contains ("isn't running")) << "update leaves the problem in place";
    editor->setKind (Kind::tap);
    // The label serves both purposes: once the problem is dropped, it shows the hint for the new
    // kind.
    EXPECT_EQ (parts.problem.getText(), cindral::userkeys::hintOf (1)) << "a kind change empties it";
}
