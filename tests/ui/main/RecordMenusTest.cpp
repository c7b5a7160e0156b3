// The REC button's texts and menus as data, and the focus menu's items
// against what choosing them sets.

#include "ui/main/FocusMenu.h"
#include "ui/main/RecordMenus.h"

#include "RecordedEffects.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using main_test::RecordedEffects;

namespace
{
// Checks the record button's label, take folder names and menu, and then the focus menu, all
// without showing anything. The menus are built from plain state structs, so a test sets a state,
// builds the menu and looks at the items' texts, ticks and enabling. Items are found by id in a
// flat list or by the start of their text in one menu, and the pointers found are good only while
// that list or menu lives. The focus tests also pass ids through choiceFor, to hold what an item
// says against what it sets.
const juce::PopupMenu::Item* findItem (const std::vector<juce::PopupMenu::Item>& items, int id)
{
    for (const auto& item : items)
        if (item.itemID == id)
            return &item;
    return nullptr;
}

// Looks through one level only, so an item in a sub-menu is reached by finding its parent first
// and searching that parent's subMenu. The first item that starts with the text wins, and null
// means there is none.
const juce::PopupMenu::Item* findText (const juce::PopupMenu& menu, const juce::String& start)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text.startsWith (start))
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST (RecordTexts, ElapsedLabel)
{
    struct Case { std::uint64_t frames; double rate; const char* label; };
    // Hours appear only from 3600 seconds on, and minutes then get two digits: 3723 s is 1 h, 2
    // min and 3 s, shown as 1:02:03. The second row is one frame short of 6 seconds and still
    // shows 5.
    const Case cases[] = {
        { 0, 48000.0, "0:00" },
        { 5 * 48000 + 47999, 48000.0, "0:05" },      // whole seconds only
        { (12 * 60 + 34) * 44100ull, 44100.0, "12:34" },
        { 3599 * 48000ull, 48000.0, "59:59" },
        { 3600 * 48000ull, 48000.0, "1:00:00" },
        { 3723 * 96000ull, 96000.0, "1:02:03" },
        { 36000 * 48000ull + 48000 * 61, 48000.0, "10:01:01" },
        { 480000, 0.0, "0:00" },                        // no rate yet
    };
    for (const auto& c : cases)
        EXPECT_EQ (recmenu::elapsedLabel (c.frames, c.rate), c.label) << c.frames << " at " << c.rate;
}

TEST (RecordTexts, TakeFolderNameIsFileSafeAndDated)
{
    const juce::Time tenThirty (2026, 2, 1, 10, 30, 59);   // months count from 0: 1 March
    // The time is written with a dash, since a colon is not allowed in file names everywhere. The
    // 59 seconds are dropped, not rounded up to 10-31.
    EXPECT_EQ (recmenu::takeFolderName ("Sunday service", tenThirty), "Sunday service 2026-03-01 10-30");
    EXPECT_EQ (recmenu::takeFolderName ("Pondera", juce::Time (2026, 11, 24, 9, 5)), "Pondera 2026-12-24 09-05");
    // What replaces the forbidden characters is left open. The test asks only that none remain and
    // that the date follows unharmed.
    const auto unsafe = recmenu::takeFolderName ("a/b:c*?\"<>|", tenThirty);
    EXPECT_FALSE (unsafe.containsAnyOf ("/:*?\"<>|")) << unsafe;
    EXPECT_TRUE (unsafe.endsWith (" 2026-03-01 10-30"));
}

TEST (RecordTexts, ATakenFolderNameGetsTheNextNumberInBrackets)
{
    const auto parent = testing_support::makeTempFolder ("takes");
    const auto take = [&] (const char* name) { return parent.getChildFile (name).createDirectory().wasOk(); };
    // freeChild only finds a name and creates nothing, which is why the test makes each folder
    // itself before asking again.
    EXPECT_EQ (recmenu::freeChild (parent, "Pondera 2026-03-01 10-30").getFileName(), "Pondera 2026-03-01 10-30");
    ASSERT_TRUE (take ("Pondera 2026-03-01 10-30"));
    EXPECT_EQ (recmenu::freeChild (parent, "Pondera 2026-03-01 10-30").getFileName(), "Pondera 2026-03-01 10-30 (2)");
    ASSERT_TRUE (take ("Pondera 2026-03-01 10-30 (2)"));
    EXPECT_EQ (recmenu::freeChild (parent, "Pondera 2026-03-01 10-30").getFileName(), "Pondera 2026-03-01 10-30 (3)");
    // A number already in brackets is counted on, so the result is (3) and not "(2) (2)".
    EXPECT_EQ (recmenu::freeChild (parent, "Pondera 2026-03-01 10-30 (2)").getFileName(), "Pondera 2026-03-01 10-30 (3)");
    ASSERT_TRUE (parent.getChildFile ("Mix (live)").replaceWithText ("a file takes the name too"));
    // "(live)" is not a number, so a new bracket is added after it.
    EXPECT_EQ (recmenu::freeChild (parent, "Mix (live)").getFileName(), "Mix (live) (2)");
}

TEST (RecordMenus, IdleMenuFollowsTheArmedCountAndTheFolder)
{
    struct Case { int armed; const char* first; bool firstEnabled; };
    // No armed channel, one and several each have their own wording. With none armed, the item is
    // greyed and its text says how to arm one.
    const Case cases[] = {
        { 0, "Record the main mix and the armed channels (none armed: press R on a channel)", false },
        { 1, "Record the main mix and the 1 armed channel", true },
        { 5, "Record the main mix and the 5 armed channels", true },
    };
    for (const auto& c : cases)
    {
        recmenu::IdleState state;
        state.folderText = recmenu::defaultFolderText;
        state.armed = c.armed;
        const auto items = RecordedEffects::items (recmenu::idleMenu (state));
        // Stops the test here if the item is missing, because the next lines follow the pointer.
        ASSERT_NE (findItem (items, recmenu::recordAll), nullptr);
        EXPECT_EQ (findItem (items, recmenu::recordAll)->text, c.first);
        EXPECT_EQ (findItem (items, recmenu::recordAll)->isEnabled, c.firstEnabled);
        EXPECT_EQ (findItem (items, recmenu::disarmAll)->isEnabled, c.armed > 0);
        EXPECT_TRUE (findItem (items, recmenu::recordMainOnly)->isEnabled);
        EXPECT_TRUE (findItem (items, recmenu::armAll)->isEnabled);
        EXPECT_EQ (findItem (items, recmenu::backToDefault), nullptr) << "no folder of its own";
        // -1 is the id of the line that warns of a missing folder, which must not show while the
        // folder is there.
        EXPECT_EQ (findItem (items, -1), nullptr);
        EXPECT_TRUE (items.front().isSectionHeader);
        EXPECT_EQ (items.front().text, "Record to Music / Pondera / Recordings");
    }

    recmenu::IdleState own;
    own.folderText = "/media/usb/Takes";
    // This flag, not the folder's text, stands for a folder the user chose, and it brings the item
    // that goes back to the default.
    own.ownFolder = true;
    auto items = RecordedEffects::items (recmenu::idleMenu (own));
    EXPECT_EQ (items.front().text, "Record to /media/usb/Takes");
    ASSERT_NE (findItem (items, recmenu::backToDefault), nullptr);
    EXPECT_EQ (findItem (items, recmenu::backToDefault)->text, "Save recordings in Music / Pondera / Recordings again");

    recmenu::IdleState missing;
    // With the chosen folder missing, the state carries the default folder's text, because that is
    // where recordings go meanwhile.
    missing.folderText = recmenu::defaultFolderText;
    missing.chosenFolderMissing = true;
    items = RecordedEffects::items (recmenu::idleMenu (missing));
    ASSERT_NE (findItem (items, -1), nullptr);
    // The warning is there to be read, not chosen, so it is greyed.
    EXPECT_FALSE (findItem (items, -1)->isEnabled);
    EXPECT_EQ (findItem (items, -1)->text,
               "The chosen folder is not there (a drive unplugged?): recording to Music / Pondera / Recordings");
}

TEST (RecordMenus, RunningMenuNamesTheSaveFolder)
{
    const auto items = RecordedEffects::items (recmenu::runningMenu ("/home/x/Recordings/Pondera 2026-03-01 10-30"));
    EXPECT_EQ (items.front().text, "Recording into /home/x/Recordings/Pondera 2026-03-01 10-30");
    std::vector<int> ids;
    for (const auto& item : items)
        if (item.itemID != 0)
        {
            ids.push_back (item.itemID);
            EXPECT_TRUE (item.isEnabled) << item.text;
        }
    // Compares the whole list in order, so an item that is added, dropped or moved fails the test.
    EXPECT_EQ (ids, (std::vector<int> { recmenu::saveSoFar, recmenu::saveAs, recmenu::addMarker, recmenu::stopTake, recmenu::showTakeFolder }));
}

//==============================================================================
TEST (FocusMenu, HeaderRolesAndTicks)
{
    focusmenu::State state;
    state.channelName = "Crowd L";
    state.autoRole = focus::Role::crowd;
    state.focus = focus::Role::lead; // set to Lead, named as a crowd mic
    state.crowdThresholdDb = -52.0f; // learned: no listed threshold ticks
    auto menu = focusmenu::build (state);
    auto items = RecordedEffects::items (menu);
    EXPECT_EQ (items.front().text, "Crowd L: vocal focus and crowd mics");
    EXPECT_EQ (findItem (items, 1)->text, "Auto: from the name (Crowd)") << "names the automatic role though Lead is ticked";
    // Ids 1 to 7 are the roles, with Auto as 1 and Lead as 2. Exactly one is ticked, the one that
    // was set and not the one taken from the name.
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ (findItem (items, id)->isTicked, id == 2) << id;

    // Enabled because the name says crowd, even though the role was set to Lead.
    EXPECT_TRUE (findText (*findText (menu, "Crowd mics")->subMenu, "A crowd mic dips by")->isEnabled);
    const auto* threshold = findText (*findText (menu, "Crowd mics")->subMenu, "The pastor counts as speaking above");
    EXPECT_EQ (threshold->text, "The pastor counts as speaking above (now -52 dB)");
    // The title shows the learned -52 dB, but no item of the list has that value, so none may be
    // ticked.
    for (juce::PopupMenu::MenuItemIterator it (*threshold->subMenu); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;

    state.channelName = "Keys";
    state.autoRole = focus::Role::instrument;
    state.focus = focus::Role::automatic;
    // With more than one target the heading gives their count, and the channel name set above is
    // not shown.
    state.targets = 3;
    state.crowdThresholdDb = -40.0f;
    menu = focusmenu::build (state);
    EXPECT_EQ (RecordedEffects::items (menu).front().text, "3 channels: vocal focus and crowd mics");
    // Neither the name nor the chosen role is crowd now, so the settings that only affect a crowd
    // mic are greyed.
    EXPECT_FALSE (findText (*findText (menu, "Crowd mics")->subMenu, "A crowd mic dips by")->isEnabled);
    EXPECT_FALSE (findText (*findText (menu, "Crowd mics")->subMenu, "And lifts")->isEnabled);
    EXPECT_EQ (findText (*findText (menu, "Crowd mics")->subMenu, "The pastor counts")->text, "The pastor counts as speaking above (now -40 dB)");

    state.focus = focus::Role::crowd;   // a Crowd channel whose name says nothing
    menu = focusmenu::build (state);
    EXPECT_TRUE (findText (*findText (menu, "Crowd mics")->subMenu, "And lifts")->isEnabled);
}

TEST (FocusMenu, KeysTheCrowdTitleFollowsTheSettingAndTheSpeechFlag)
{
    struct Case { CrowdKey key; bool speech; const char* title; };
    // Automatic follows the speech flag. The rows with yes and no set the flag the other way
    // round, which proves that an explicit choice overrules it.
    const Case cases[] = { { CrowdKey::automatic, true, "Keys the crowd (yes)" }, { CrowdKey::automatic, false, "Keys the crowd (no)" },
                           { CrowdKey::yes, false, "Keys the crowd (yes)" }, { CrowdKey::no, true, "Keys the crowd (no)" } };
    for (const auto& c : cases)
    {
        focusmenu::State state;
        state.crowdKey = c.key;
        state.speech = c.speech;
        const auto menu = focusmenu::build (state);
        EXPECT_NE (findText (*findText (menu, "Crowd mics")->subMenu, c.title), nullptr) << (int) c.key << " " << c.speech;
    }
}

TEST (FocusMenu, EveryValueItemSetsWhatItsTextSaysAndTicksOnThatValue)
{
    // Each item is built with its setting at the value its text names; it
    // must then be ticked, and choosing it must set that very value.
    using S = focusmenu::Choice::Setting;
    // Reads the value out of an item's text by keeping digits, minus and point, so "1.5 s" gives
    // 1.5. Texts that say no or not at all stand for 0.
    const auto numberIn = [] (const juce::String& text)
    {
        if (text.startsWith ("No:") || text == "Not at all")
            return 0.0f;
        return text.retainCharacters ("-0123456789.").getFloatValue();
    };
    int checked = 0;
    const auto menu = focusmenu::build ({});
    // true makes the iterator go into sub-menus as well, where the value items are.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID <= 0)
            continue;
        const auto choice = focusmenu::choiceFor (item.itemID);
        // Each item that can be chosen must lead to a setting, including those whose value is not
        // compared below.
        ASSERT_NE (choice.setting, S::none) << item.text;
        const auto value = numberIn (item.text);

        focusmenu::State state;
        bool comparable = true;
        float expected = value;
        switch (choice.setting)
        {
            case S::depth:     state.crowdDepthDb = value; break;
            case S::lift:      state.crowdLiftDb = value; break;
            case S::threshold: state.crowdThresholdDb = value; break;
            // The text is in seconds but the setting in milliseconds, so "1.5 s" must set 1500.
            case S::holdMs:    state.crowdHoldMs = value * 1000.0f; expected = value * 1000.0f; break;
            case S::leadDip:   state.focusLeadDb = value; break;
            case S::voicesDip: state.focusVoicesDb = value; break;
            // Roles, learning and other choices have no number in their text to compare, so they
            // are passed over.
            default: comparable = false; break;
        }
        if (! comparable)
            continue;
        EXPECT_FLOAT_EQ (choice.value, expected) << item.text;
        // The menu is built a second time with just this one setting changed, and the item is
        // found again by its id. This works only because ids do not depend on the state.
        const auto rebuilt = RecordedEffects::items (focusmenu::build (state));
        EXPECT_TRUE (findItem (rebuilt, item.itemID)->isTicked) << item.text;
        ++checked;
    }
    // Without this the loop could pass with nothing compared. 26 value items must have been seen,
    // so the sum changes whenever a list gains or loses an entry.
    EXPECT_EQ (checked, 4 + 4 + 6 + 4 + 4 + 4);

    EXPECT_EQ (focusmenu::choiceFor (focusmenu::learnRoom).setting, S::learn);
    EXPECT_EQ (focusmenu::choiceFor (5).setting, S::role);
    // Role ids start at 1 and the roles at 0, so id 5 carries the value 4.
    EXPECT_EQ (focusmenu::choiceFor (5).value, 4.0f);
    EXPECT_EQ (focusmenu::choiceFor (0).setting, S::none);
    EXPECT_EQ (focusmenu::choiceFor (-1).setting, S::none);
}

TEST (FocusMenu, DefaultHoldTicksOneAndAHalfSeconds)
{
    const auto items = RecordedEffects::items (focusmenu::build ({}));
    int holds = 0;
    for (const auto& item : items)
    {
        // Only the hold times end in seconds, so the text is enough to pick them out of the whole
        // menu.
        if (! item.text.endsWith (" s"))
            continue;
        ++holds;
        EXPECT_EQ (item.isTicked, item.text == "1.5 s") << item.text;
    }
    // Makes sure the four hold times were really found, since the loop alone would pass without
    // any.
    EXPECT_EQ (holds, 4);
}

TEST (FocusMenu, LearnedThreshold)
{
    struct Case { float learned; int threshold; };
    // The threshold is put above the learned level, so -46 gives -40 and -31.4 gives -25. It stays
    // between -60 and -15: -70 and -80 both end at -60, and -10 is brought down to -15.
    const Case cases[] = { { -70.0f, -60 }, { -30.5f, -25 }, { -10.0f, -15 }, { -80.0f, -60 }, { -46.0f, -40 }, { -31.4f, -25 } };
    for (const auto& c : cases)
    {
        const auto t = focusmenu::learnedThreshold (c.learned);
        // An empty result must end the test before the next line reads the value.
        ASSERT_TRUE (t.has_value()) << c.learned;
        EXPECT_EQ (*t, c.threshold) << c.learned;
    }
    EXPECT_FALSE (focusmenu::learnedThreshold (-120.0f).has_value());
    // -80 is still accepted above, but half a decibel lower gives no threshold at all, just like a
    // level that is not a number.
    EXPECT_FALSE (focusmenu::learnedThreshold (-80.5f).has_value());
    EXPECT_FALSE (focusmenu::learnedThreshold (std::nanf ("")).has_value());
}
