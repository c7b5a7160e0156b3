// The user key editor's menus ("Pick every..." and a delay's note value) as
// the window's effects see them: what each offers and what a choice does.
#include "model/UserKeys.h"
#include "ui/userkeys/UserKeyEditor.h"

#include "engine/AudioEngine.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/Theme.h"
#include "ui/userkeys/DelayControl.h"
#include "ui/userkeys/EditorParts.h"

#include <gtest/gtest.h>

namespace userkeymenus_test
{
// Three channels with four plug-ins, two of them called "Tuner" on different channels, so that
// choosing by name has something to gather. `effects` is declared before `editor`, so the editor
// that points to it is destroyed first.
struct UserKeyMenusTest : ::testing::Test
{
    UserKeyMenusTest()
    {
        cindral::theme::startUp();
        engine.setChannelCount (3);
        add (0, "Tuner", "t0");
        add (1, "Comp", "c1");
        add (2, "Tuner", "t2");
        add (2, "Echo", "e2");
        // Stands in for sending a tempo to a plug-in, so choosing a note value acts on the key
        // alone.
        engine.userKeys.sendTempo = [] (cindral::InsertSlot&, int, double, bool) {};
        editor = std::make_unique<cindral::UserKeyEditor> (engine, 0, &effects);
        editor->setSize (800, 700);
    }

    void add (int chain, const juce::String& name, const juce::String& uid)
    {
        mixer_test::addSlot (*engine.chainFor (chain), name).uid = uid;
    }

    static juce::StringArray texts (const juce::PopupMenu& menu)
    {
        juce::StringArray all;
        for (const auto& item : main_test::RecordedEffects::items (menu))
            all.add (item.text);
        return all;
    }

    cindral::AudioEngine engine;
    main_test::RecordedEffects effects;
    std::unique_ptr<cindral::UserKeyEditor> editor;
};
} // namespace userkeymenus_test

using namespace userkeymenus_test;

// Checks that a choice adds the uid of each plug-in with that name, whichever channel it is on.
// "Tuner" gives both t0 and t2.
TEST_F (UserKeyMenusTest, PickEveryIsShownThroughTheWindowAndAChoiceTakesEveryOneOfThatName)
{
    struct Case
    {
        const char* pick;
        juce::StringArray chosen;
    };
    const Case cases[] = {
        { "Comp", { "c1" } },
        { "Tuner", { "t0", "t2" } },
        { "Echo", { "e2" } },
        { nullptr, {} },  // dismissed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pick != nullptr ? c.pick : "dismissed");
        // Each case starts without plug-ins and without recorded menus, so the counts and lists
        // below belong to this case alone.
        editor->key().plugins.clear();
        effects.menus.clear();
        editor->showPickEvery();
        ASSERT_EQ (effects.menus.size(), 1u) << "the menu goes through the window's effects";
        EXPECT_EQ (effects.menus[0].options.getTargetComponent(), &editor->parts().pickEvery);

        const auto shown = main_test::RecordedEffects::items (effects.menus[0].menu);
        EXPECT_EQ (texts (effects.menus[0].menu),
                   (juce::StringArray { "Choose every one of", "Comp  (1)", "Echo  (1)", "Tuner  (2)" }));
        // Finds the item by the text before its count, as "Tuner  (2)" stands for "Tuner". An id
        // of 0 is how a popup menu reports that it was dismissed.
        int id = 0;
        for (const auto& item : shown)
            if (c.pick != nullptr && item.text.upToFirstOccurrenceOf ("  (", false, false) == c.pick)
                id = item.itemID;
        // Without this check, a name that was not found would pass for a dismissal.
        ASSERT_EQ (id != 0, c.pick != nullptr);
        effects.choose (id);
        // Sorted on a copy, because the order in which the uids are added is not a rule.
        auto plugins = editor->key().plugins;
        plugins.sort (false);
        EXPECT_EQ (plugins, c.chosen);
    }
}

// The ticked item comes from the value the key stores for this delay, and a choice is written back
// to the same entry without adding a second one.
TEST_F (UserKeyMenusTest, ADelaysNoteMenuIsShownThroughTheWindowWithItsValueTicked)
{
    auto& key = editor->key();
    key.kind = cindral::UserKey::Kind::tap;
    const auto& values = cindral::userkeys::noteValues();
    ASSERT_GT (values.size(), 4u);
    key.taps = { { "t0", 3, "Time", true, values[2].beats } };
    auto& list = editor->parts().list;
    // The tap was put into the key behind the list's back, so the list has to be rebuilt before it
    // can be clicked.
    list.rebuild (true);
    list.setSize (500, list.getHeight());

    // Vocal's Tuner is the first row; its note value is on the right.
    list.mouseDown (mixer_test::mouseAt (list, { 500.0f - 99.0f, 5.0f }));
    ASSERT_EQ (effects.menus.size(), 1u);
    const auto items = main_test::RecordedEffects::items (effects.menus[0].menu);
    ASSERT_EQ (items.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE (values[i].label);
        EXPECT_EQ (items[i].text, values[i].label);
        EXPECT_EQ (items[i].isTicked, i == 2);
    }
    EXPECT_FALSE (effects.menus[0].options.getTargetScreenArea().isEmpty()) << "it points at the value";

    struct Case
    {
        int id;
        double note;
    };
    // Ids are the position plus one, so 5 stores `values[4]`. The order of the cases matters: the
    // dismissal must keep what the first case stored.
    const Case cases[] = {
        { 5, values[4].beats },
        { 0, values[4].beats },  // dismissed: unchanged
        { 1, values[0].beats },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        effects.choose (c.id);
        ASSERT_EQ (key.taps.size(), 1u);
        EXPECT_DOUBLE_EQ (key.taps[0].note, c.note);
    }
}
