/*
 * Drives the scene bar and the scene list panel against an engine's scene manager, and checks both
 * what they show and what the manager ends up holding. The fixture hooks the manager's onChange to
 * both views, so a click, a menu result or a direct call changes the scenes first and the views
 * follow. Button callbacks are called directly, while menus and rename questions go to a recording
 * screen object that the tests inspect or answer. Some tests render a view into an image and
 * sample pixels at positions worked out from its layout.
 */
#include "ui/SceneBar.h"
#include "ui/SceneList.h"

#include "engine/AudioEngine.h"
#include "halvoui/Skin.h"
#include "model/SceneManager.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using cindral::SceneBar;
using cindral::SceneListPanel;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

// Member order matters: scenes refers into engine and bar is built on scenes, so engine must be
// constructed first and destroyed last. GoogleTest makes a new fixture for each test, so no scenes
// or counts carry over.
class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        engine.prepare (48000.0, 512, 8, 8);
        engine.setChannelCount (4);
        // The counter lets a test show that an ignored action caused no notification at all. The
        // panel is refreshed only if a test has made one; the bar tests leave the pointer null.
        scenes.onChange = [this] {
            ++changes;
            bar.updateButtons();
            if (panel != nullptr)
                panel->refresh();
        };
        // The layout and pixel tests work out their coordinates from this 500 by 72 size.
        bar.setBounds (0, 0, 500, 72);
    }

    // Each add also makes the new scene current, so after three names the current index is 2.
    // Tests that need another starting point call recall afterwards.
    void addScenes (std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            scenes.add (n);
    }

    // Reads the order from the manager rather than from the panel, so a test sees the stored
    // result and not just what is displayed.
    juce::StringArray names() const
    {
        juce::StringArray out;
        for (int i = 0; i < scenes.getNumScenes(); ++i)
            out.add (scenes.getScene (i)->name);
        return out;
    }

    /** Presses a dialog's button and waits until its result has been
        handled and the dialog (which deletes itself) is gone. */
    std::unique_ptr<SceneListPanel> makePanel()
    {
        auto p = std::make_unique<SceneListPanel> (scenes, settings, screen);
        // The caller owns the panel and this plain pointer only lets onChange refresh it. Nothing
        // clears it when the panel is destroyed, so a test that drops the panel and carries on
        // must set it to null itself.
        panel = p.get();
        return p;
    }

    cindral::AudioEngine engine;
    cindral::SceneManager& scenes { engine.sceneManager };
    main_test::RecordedEffects screen;
    juce::PropertiesFile settings { juce::PropertiesFile::Options() };
    SceneBar bar { scenes };
    SceneListPanel* panel = nullptr;
    int changes = 0;
};

TEST_F (SceneFixture, BarTextsAndButtons)
{
    // A current index of -1 means no scene has been recalled yet. GO then leads to scene 0, while
    // back needs a scene before the current one. With 3 scenes, current 1 gives next 2 and both
    // buttons enabled; current 2 has no next, so the result is -1 and GO is off.
    struct Case { int count, current; const char* position; bool back, go; int next; };
    const Case cases[] {
        { 0, -1, "SCENES", false, false, -1 },
        { 3, -1, "3 SCENES", false, true, 0 },
        { 1, -1, "1 SCENE", false, true, 0 },
        { 3, 0, "SCENE 1 OF 3", false, true, 1 },
        { 3, 1, "SCENE 2 OF 3", true, true, 2 },
        { 3, 2, "SCENE 3 OF 3", true, false, -1 },
        { 1, 0, "SCENE 1 OF 1", false, false, -1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (SceneBar::positionText (c.count, c.current), c.position);
        // The count and index are streamed because a bare true or false mismatch would not tell
        // which case failed.
        EXPECT_EQ (SceneBar::backEnabled (c.count, c.current), c.back) << c.count << " " << c.current;
        EXPECT_EQ (SceneBar::goEnabled (c.count, c.current), c.go) << c.count << " " << c.current;
        EXPECT_EQ (SceneBar::nextIndex (c.count, c.current), c.next) << c.count << " " << c.current;
    }
    EXPECT_EQ (SceneBar::idleText (0), "Click to add scenes");
    EXPECT_EQ (SceneBar::idleText (3), "Press GO to start");
}

TEST_F (SceneFixture, BarFollowsTheManager)
{
    // With no scenes there is nowhere to go in either direction, so both buttons start disabled.
    EXPECT_FALSE (bar.goButton.isEnabled());
    EXPECT_FALSE (bar.backButton.isEnabled());
    EXPECT_TRUE ((bool) bar.goButton.getProperties()[cindral::CindralLookAndFeel::primaryButton]);
    // The bytes go through fromUTF8 because JUCE's plain char constructor expects ASCII.
    EXPECT_EQ (bar.backButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x80"));

    addScenes ({ "Walk-in", "Band", "Sermon" });
    EXPECT_FALSE (bar.goButton.isEnabled());  // adding makes the last one current
    EXPECT_TRUE (bar.backButton.isEnabled());

    // Calling onClick runs the handler at once, without a mouse event or the message loop. The
    // manager's index moves, its onChange calls updateButtons, and the enabled states can be
    // checked on the next line. The current scene goes from 2 to 1 to 0 here, then GO brings it
    // back to 1.
    bar.backButton.onClick();
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
    bar.backButton.onClick();
    EXPECT_EQ (scenes.getCurrentIndex(), 0);
    EXPECT_FALSE (bar.backButton.isEnabled());
    EXPECT_TRUE (bar.goButton.isEnabled());
    bar.goButton.onClick();
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
}

TEST_F (SceneFixture, LayoutAndLabelBoxClick)
{
    // The bar is filled from the right: GO takes x 414 to 500, a 6 px gap follows, back takes 368
    // to 408, and after a 10 px gap the label box gets the remaining 358 px. All three are 44 px
    // high and centred in 72, hence the top at 14.
    EXPECT_EQ (bar.goButton.getBounds(), juce::Rectangle<int> (414, 14, 86, 44));
    EXPECT_EQ (bar.backButton.getBounds(), juce::Rectangle<int> (368, 14, 40, 44));
    EXPECT_EQ (bar.labelBox, juce::Rectangle<int> (0, 14, 358, 44));

    int opened = 0;
    bar.onOpenList = [&] { ++opened; };
    pressAndRelease (bar, { 100.0f, 30.0f }, leftButton);
    pressAndRelease (bar, { 100.0f, 5.0f }, leftButton);   // above the box
    pressAndRelease (bar, { 362.0f, 30.0f }, leftButton);  // the gap before back
    EXPECT_EQ (opened, 1);

    // Calling an empty std::function throws, so this press passes only if the bar checks that a
    // callback is set.
    bar.onOpenList = nullptr;
    pressAndRelease (bar, { 100.0f, 30.0f }, leftButton);

    // A bar narrower than GO gives everything to GO.
    bar.setBounds (0, 0, 60, 72);
    // GO wants 86 px but only 60 are there, so it takes them all and the other two must end up
    // with zero width, not a negative one.
    EXPECT_EQ (bar.goButton.getWidth(), 60);
    EXPECT_EQ (bar.backButton.getWidth(), 0);
    EXPECT_TRUE (bar.labelBox.getWidth() == 0);
}

TEST_F (SceneFixture, BarRendersTheFadeLine)
{
    cindral::CindralLookAndFeel look;
    addScenes ({ "Walk-in", "Band" });
    scenes.recall (0);
    // Setting the progress by hand gives a known half-way state without waiting for a real fade.
    bar.fadeProgress = 0.5f;
    const auto image = ui_test::snapshot (bar, look, 500, 72);
    ui_test::keepShot (image, "scene-bar.png");

    const auto box = bar.labelBox;
    const int y = box.getBottom() - 3;
    // The groove is inset 8 px on each side, so a 358 px box gives 342 px. At half progress the
    // fill ends 171 px along: the sample at a quarter (85 px) must be brass and the one at three
    // quarters (256 px) must not.
    const int grooveW = box.getWidth() - 16;
    EXPECT_LT (ui_test::distance (image.getPixelAt (box.getX() + 8 + grooveW / 4, y), colour::brass), 12);
    EXPECT_GT (ui_test::distance (image.getPixelAt (box.getX() + 8 + grooveW * 3 / 4, y), colour::brass), 60);

    // A negative progress means no fade is running, so the pixel that was brass a moment ago must
    // now be plain.
    bar.fadeProgress = -1.0f;
    const auto still = ui_test::snapshot (bar, look, 500, 72);
    EXPECT_GT (ui_test::distance (still.getPixelAt (box.getX() + 8 + grooveW / 4, y), colour::brass), 60);
}

TEST_F (SceneFixture, EmptyListShowsTheHint)
{
    auto p = makePanel();
    EXPECT_EQ (p->getWidth(), 440);
    EXPECT_EQ (p->getHeight(), 520);
    EXPECT_FALSE (p->list.isVisible());
    // Update overwrites the current scene, and an empty list has none.
    EXPECT_FALSE (p->updateButton.isEnabled());
    EXPECT_EQ (p->learnGoButton.getButtonText(), "GO: not set");
    EXPECT_EQ (p->learnBackButton.getButtonText(), "Back: not set");
    EXPECT_TRUE ((bool) p->storeButton.getProperties()["primary"]);

    cindral::CindralLookAndFeel look;
    const auto image = ui_test::snapshot (*p, look, 440, 520);
    ui_test::keepShot (image, "scene-list-empty.png");
    // The hint's well is drawn where the list would be.
    const auto well = p->list.getBounds();
    // The hidden list still has its bounds, which locate the well. The sample sits near the lower
    // left corner.
    EXPECT_LT (ui_test::distance (image.getPixelAt (well.getX() + 4, well.getBottom() - 10), colour::well), 6);
}

TEST_F (SceneFixture, StoreNamesByCountAndInsertsAfterTheCurrent)
{
    addScenes ({ "A", "B", "C" });
    // A fresh session has no current scene until one is recalled; the
    // manager's add made C current, so step back to "none" the way a loaded
    // session starts.
    auto tree = scenes.toTree();
    // With the property absent, fromTree leaves the index at -1 while the three scenes stay.
    tree.removeProperty ("current", nullptr);
    scenes.fromTree (tree);
    ASSERT_EQ (scenes.getCurrentIndex(), -1);

    auto p = makePanel();
    EXPECT_TRUE (p->list.isVisible());
    EXPECT_FALSE (p->updateButton.isEnabled());

    // Without a current scene the new one goes to the end. Its number is the scene count plus one:
    // three scenes give "Scene 4". Storing also makes it current, which enables Update.
    p->storeButton.onClick();
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C", "Scene 4" }));
    EXPECT_EQ (scenes.getCurrentIndex(), 3);
    EXPECT_TRUE (p->updateButton.isEnabled());
    // A stored scene starts as a cut, with plug-in recall on and a captured mix.
    EXPECT_EQ (scenes.getScene (3)->fade, 0.0);
    EXPECT_TRUE (scenes.getScene (3)->plugins);
    EXPECT_TRUE (scenes.getScene (3)->mix.isValid());

    scenes.recall (0);
    // With A current at index 0 the new scene goes in at index 1. There are four scenes by now, so
    // it is named "Scene 5": the number follows the count and not the position in the list.
    p->storeButton.onClick();
    EXPECT_EQ (names(), juce::StringArray ({ "A", "Scene 5", "B", "C", "Scene 4" }));
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
}

TEST_F (SceneFixture, MenuEffectsKeepTheCurrentScene)
{
    addScenes ({ "A", "B", "C", "D" });
    // B is current at index 1. The steps below build on each other, so each expected index depends
    // on all the moves before it.
    scenes.recall (1);
    auto p = makePanel();
    using M = SceneListPanel::MenuItem;

    // The current scene is tracked as a scene and not as a position. A move that carries it, or
    // that pushes another scene across it, must change the index so that it still points at B.
    p->applyMenuResult (1, M::moveDown);   // B passes C: B stays current
    EXPECT_EQ (names().joinIntoString (" "), "A C B D");
    EXPECT_EQ (scenes.getCurrentIndex(), 2);
    p->applyMenuResult (3, M::moveUp);     // D passes over the current B
    EXPECT_EQ (names().joinIntoString (" "), "A C D B");
    EXPECT_EQ (scenes.getCurrentIndex(), 3);
    p->applyMenuResult (0, M::moveUp);     // the first cannot go up
    p->applyMenuResult (3, M::moveDown);   // nor the last down
    EXPECT_EQ (names().joinIntoString (" "), "A C D B");
    p->applyMenuResult (0, M::deleteScene);  // before the current: it shifts
    EXPECT_EQ (names().joinIntoString (" "), "C D B");
    EXPECT_EQ (scenes.getCurrentIndex(), 2);
    p->applyMenuResult (2, M::deleteScene);  // the current: the one before takes over
    EXPECT_EQ (scenes.getCurrentIndex(), 1);

    // This item is a toggle: plug-in recall is on for a new scene, so one use turns it off.
    p->applyMenuResult (0, M::recallPlugins);
    EXPECT_FALSE (scenes.getScene (0)->plugins);
    // The fade items have consecutive ids in the order cut, 0.5, 1 and 2 seconds, so the third
    // after the cut is 2 s.
    p->applyMenuResult (0, M::fadeCut + 3);
    EXPECT_EQ (scenes.getScene (0)->fade, 2.0);
    // Updating a scene that is not current also makes it current: the index goes from 1 to 0.
    p->applyMenuResult (0, M::updateScene);
    EXPECT_EQ (scenes.getCurrentIndex(), 0);
    p->applyMenuResult (1, M::recallNow);
    EXPECT_EQ (scenes.getCurrentIndex(), 1);

    // Stale indices and a dismissed menu (0) change nothing.
    const int before = changes;
    p->applyMenuResult (7, M::deleteScene);
    p->applyMenuResult (-1, M::moveUp);
    p->applyMenuResult (0, 0);
    p->applyMenuResult (0, 999);
    // The counter would reveal a notification even if the names came out the same.
    EXPECT_EQ (changes, before);
    EXPECT_EQ (names().joinIntoString (" "), "C D");
}

TEST_F (SceneFixture, DeletingTheCurrentFirstSceneLeavesNone)
{
    addScenes ({ "A", "B" });
    scenes.recall (0);
    auto p = makePanel();
    // No scene comes before A to take over, and B must not become current just because it slides
    // into index 0. The result is no current scene, so Update has nothing to write to.
    p->applyMenuResult (0, SceneListPanel::deleteScene);
    EXPECT_EQ (scenes.getCurrentIndex(), -1);
    EXPECT_FALSE (p->updateButton.isEnabled());
}

TEST_F (SceneFixture, FadeTextsAndTicks)
{
    struct Case { double seconds; const char* text; int ticked; };
    // Below 10 s the text has one decimal, from 10 s none. The choice is made before rounding, so
    // 9.96 reads "10.0 s fade". Ticking allows a small difference: 2.005 still ticks the 2 s item,
    // but 9.96 is too far from 10. A negative time reads as a cut yet ticks nothing.
    const Case cases[] {
        { 0.0, "Cut", 100 }, { -1.0, "Cut", 0 }, { 0.5, "0.5 s fade", 101 }, { 1.0, "1.0 s fade", 102 },
        { 2.0, "2.0 s fade", 103 }, { 3.0, "3.0 s fade", 104 }, { 5.0, "5.0 s fade", 105 },
        { 10.0, "10 s fade", 106 }, { 12.0, "12 s fade", 0 }, { 9.96, "10.0 s fade", 0 }, { 2.005, "2.0 s fade", 103 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (SceneListPanel::fadeText (c.seconds), c.text) << c.seconds;
        EXPECT_EQ (SceneListPanel::tickedFadeItem (c.seconds), c.ticked) << c.seconds;
    }
    // Each item id must survive the trip to seconds and back, or the menu would tick a different
    // item from the one chosen.
    for (int id = 100; id <= 106; ++id)
        EXPECT_EQ (SceneListPanel::tickedFadeItem (SceneListPanel::fadeForItem (id)), id);
    // What the list shows is the manager's clamped value.
    addScenes ({ "A" });
    // The manager limits the time to between 0 and 30 s: 45 is stored as 30 and -3 as 0.
    scenes.setFadeTime (0, 45.0);
    EXPECT_EQ (SceneListPanel::fadeText (scenes.getScene (0)->fade), "30 s fade");
    scenes.setFadeTime (0, -3.0);
    EXPECT_EQ (SceneListPanel::fadeText (scenes.getScene (0)->fade), "Cut");
    // The ids just outside 100 to 106 give -1, which cannot be mistaken for the cut's 0.
    EXPECT_EQ (SceneListPanel::fadeForItem (99), -1.0);
    EXPECT_EQ (SceneListPanel::fadeForItem (107), -1.0);
}

TEST_F (SceneFixture, TriggerAndLearnTexts)
{
    struct Case { const char* trigger; const char* text; };
    // A trigger has exactly three parts: kind, channel and number. Note 60 is shown as C3, so the
    // octave is the number divided by 12, less 2, and note 0 becomes C-2. Programs are shown
    // counting from 1, while controller numbers are shown as stored. Too few or too many parts
    // read as not set.
    const Case cases[] {
        { "note:1:60", "note C3 (ch 1)" }, { "note:10:61", "note C#3 (ch 10)" }, { "note:1:0", "note C-2 (ch 1)" },
        { "pc:2:0", "program 1 (ch 2)" }, { "cc:16:64", "CC 64 (ch 16)" },
        { "", "not set" }, { "note:1", "not set" }, { "note:1:60:2", "not set" }, { "garbage", "not set" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SceneListPanel::triggerText (c.trigger), c.text) << c.trigger;

    // The second argument tells which button is waiting for a press: 1 for GO, 2 for back, 0 for
    // neither. A waiting button shows the prompt instead of its stored trigger; the other button
    // keeps its own text.
    EXPECT_EQ (SceneListPanel::learnText (true, 1, "cc:1:64"), "press it now...");
    EXPECT_EQ (SceneListPanel::learnText (false, 1, "cc:1:64"), "CC 64 (ch 1)");
    EXPECT_EQ (SceneListPanel::learnText (false, 2, ""), "press it now...");
    EXPECT_EQ (SceneListPanel::learnText (true, 0, ""), "not set");

    auto p = makePanel();
    std::vector<bool> learnt;
    p->onLearn = [&] (bool go) { learnt.push_back (go); };
    p->learnLabel = [] (bool go) { return go ? juce::String ("note C3 (ch 1)") : juce::String(); };
    // The label callback was set after the panel had built its button texts, so they must be asked
    // for again.
    p->refresh();
    EXPECT_EQ (p->learnGoButton.getButtonText(), "GO: note C3 (ch 1)");
    EXPECT_EQ (p->learnBackButton.getButtonText(), "Back: not set");
    EXPECT_EQ (p->learnGoButton.getTooltip(), "Click, then press your footswitch or pad to use it for GO");
    p->learnGoButton.onClick();
    p->learnBackButton.onClick();
    // One callback serves both buttons; its argument is true for GO and false for back.
    EXPECT_EQ (learnt, (std::vector<bool> { true, false }));
}

TEST_F (SceneFixture, DoubleClickRecallsOutsideTheMenuStrip)
{
    addScenes ({ "A", "B", "C" });
    auto p = makePanel();
    cindral::CindralLookAndFeel look;
    p->setLookAndFeel (&look);
    const auto& list = p->list;
    const int w = list.getVisibleRowWidth();

    // This point is in the menu strip, so C, made current by the last add, stays current at index
    // 2. The same row at x 30 is recalled.
    p->listBoxItemDoubleClicked (0, ui_test::eventAt (p->list, { w - 20, 10 }));
    EXPECT_EQ (scenes.getCurrentIndex(), 2);
    p->listBoxItemDoubleClicked (0, ui_test::eventAt (p->list, { 30, 10 }));
    EXPECT_EQ (scenes.getCurrentIndex(), 0);
    // Row 9 does not exist, so the current scene must stay.
    p->listBoxItemDoubleClicked (9, ui_test::eventAt (p->list, { 30, 10 }));
    EXPECT_EQ (scenes.getCurrentIndex(), 0);

    // A plain click left of the strip opens nothing; in the strip, or a
    // right click, opens the scene's menu.
    p->listBoxItemClicked (1, ui_test::eventAt (p->list, { 30, 10 }));
    EXPECT_TRUE (screen.menus.empty());
    p->listBoxItemClicked (1, ui_test::eventAt (p->list, { w - 10, 10 }));
    // An assertion that stops the test is needed here, as the next line calls back() on the
    // vector.
    ASSERT_EQ (screen.menus.size(), 1u);
    EXPECT_EQ (main_test::RecordedEffects::items (screen.menus.back().menu).front().text, scenes.getScene (1)->name);
    p->listBoxItemClicked (1, ui_test::eventAt (p->list, { 30, 10 }, rightButton));
    EXPECT_EQ (screen.menus.size(), 2u);
    // The look was declared after the panel and is destroyed before it. JUCE expects no component
    // to be using a look and feel by then, so the panel lets go of it first.
    p->setLookAndFeel (nullptr);
}

TEST_F (SceneFixture, RowsDrawBadgesAndTheEllipsisAsAShape)
{
    addScenes ({ "Walk-in", "Worship", "Sermon" });
    scenes.recall (0);
    // A 12 s fade on one row and plug-in recall turned off on another give the rows differing
    // states to draw.
    scenes.setFadeTime (1, 12.0);
    scenes.togglePlugins (2);
    auto p = makePanel();
    cindral::CindralLookAndFeel look;
    const auto image = ui_test::snapshot (*p, look, 440, 520);
    ui_test::keepShot (image, "scene-list.png");

    const int w = p->list.getVisibleRowWidth();
    juce::Image row (juce::Image::ARGB, w, 46, true);
    {
        // Painting one row into its own image makes the coordinates start at the row's corner. The
        // inner scope ends the Graphics before the pixels are read.
        juce::Graphics g (row);
        p->paintListBoxItem (1, g, w, 46, false);
    }
    // The font has no "⋯": the column (24 px at the right of the content)
    // must still show three marks standing out from the row's fill.
    int marks = 0;
    bool previous = false;
    for (int x = w - 16 - 24; x < w - 16; ++x)
    {
        bool inColumn = false;
        for (int y = 6; y < 40; ++y)
            inColumn = inColumn || ui_test::distance (row.getPixelAt (x, y), colour::strip) > 90;
        // A mark is counted where a column stands out and the one before it did not, so a dot
        // several pixels wide counts once. Columns off, on, on, off, on give 2.
        marks += inColumn && ! previous ? 1 : 0;
        previous = inColumn;
    }
    EXPECT_EQ (marks, 3);

    // The current row carries the brass bar at its left edge.
    juce::Image current (juce::Image::ARGB, w, 46, true);
    {
        juce::Graphics g (current);
        p->paintListBoxItem (0, g, w, 46, false);
    }
    EXPECT_LT (ui_test::distance (current.getPixelAt (5, 23), colour::brass), 12);
    // Row 1 is not current and serves as the control: the same spot must not be brass there.
    EXPECT_GT (ui_test::distance (row.getPixelAt (5, 23), colour::brass), 60);
}

TEST_F (SceneFixture, RenameAfterTheListClosedChangesNothing)
{
    addScenes ({ "A", "B" });
    auto p = makePanel();

    // The question is recorded instead of shown, and stays open until answer delivers a button
    // index and a text.
    p->renameScene (0);
    ASSERT_EQ (screen.questions.size(), 1u);
    EXPECT_EQ (screen.questions.back().question.title, "Rename scene");
    EXPECT_EQ (screen.questions.back().question.buttons, juce::StringArray ({ "Rename", "Cancel" }));
    EXPECT_EQ (screen.questions.back().initial, "A");
    // Button 0 is Rename. The spaces around the name are trimmed before it is stored.
    screen.answer (0, "  Opening  ");
    EXPECT_EQ (scenes.getScene (0)->name, "Opening");

    // Cancel and Escape change nothing; a blank name is ignored.
    for (const auto& [button, text] : { std::pair (1, "Late"), std::pair (-1, "Late"), std::pair (0, "   ") })
    {
        // Each pass opens a new question, since the one before it has been answered.
        p->renameScene (1);
        screen.answer (button, text);
        EXPECT_EQ (scenes.getScene (1)->name, "B") << button << " " << text;
    }

    // The list goes while the question is open: Rename afterwards does nothing.
    p->renameScene (1);
    p.reset();
    // Without this, a notification from the manager would make onChange refresh a destroyed panel.
    panel = nullptr;
    // The manager and scene B still exist and "Late" is a valid name, so only the loss of the
    // panel can keep this answer from being applied.
    screen.answer (0, "Late");
    EXPECT_EQ (scenes.getScene (1)->name, "B");
}
} // namespace
