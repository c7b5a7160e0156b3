/*
 * Follows one insert row from the chain to the screen and from the mouse to an action. updateFrom
 * reads the chain, the strip's row count and the sidechain lines, and settles what the row is: a
 * plug-in, the add place, an overflow row, a sidechain line or empty. Text, colour, tooltip and
 * the response to clicks follow from that kind. Tests change the chain or the lines, call update
 * and read the views, or send mouse and drop events and read the recorded calls.
 */
#include "ui/InsertSlotView.h"

#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "halvoui/Skin.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using cindral::InsertSlotView;
using Kind = InsertSlotView::Kind;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

class SlotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        for (int i = 0; i < 10; ++i)
        {
            // Ten views for strip 5, numbered like the chain's slots. Recorded calls therefore
            // begin with 5 and then give the slot.
            views.add (new InsertSlotView (5, i, actions));
            views[i]->setBounds (0, 0, 150, 24);
        }
    }

    void update (int visible = 6)
    {
        for (auto* v : views)
        {
            // The row count has to be set before updateFrom, which needs it to decide whether this
            // row must stand for all the plug-ins that don't fit.
            v->visibleSlots = visible;
            v->updateFrom (chain, 44100.0);
        }
    }

    cindral::AudioEngine engine;
    RecordingActions actions { engine };
    cindral::InsertChain chain { 2 };
    juce::OwnedArray<InsertSlotView> views;
};

TEST (Describe, FaultReasons)
{
    using cindral::fault::Reason;
    EXPECT_EQ (cindral::describe (Reason::tooMuchCpu), "Used too much CPU and was bypassed. Your audio kept playing.");
    EXPECT_EQ (cindral::describe (Reason::invalidAudio), "Produced invalid audio and was bypassed. Your audio kept playing.");
    EXPECT_EQ (cindral::describe (Reason::unsupportedLayout), "Needs a channel layout this strip can't provide, so it was bypassed.");
    EXPECT_EQ (cindral::describe (Reason::sandboxCrashed), "Crashed inside its sandbox. Only this plugin stopped; your audio kept playing.");
    EXPECT_EQ (cindral::describe (Reason::sandboxStalled), "Stopped responding, so it was bypassed. Your audio kept playing.");
    // Values with no text of their own must give an empty string, so a fault code that isn't known
    // shows nothing misleading.
    for (int other : { 0, 6, -1, 1000 })
        EXPECT_TRUE (cindral::describe (static_cast<Reason> (other)).isEmpty()) << other;
}

TEST_F (SlotFixture, ShortChainShowsAddPlaceThenSidechainLines)
{
    for (auto name : { "A", "B", "C" })
        addSlot (chain, name);
    actions.lines = { "Comp on Kick", "Gate on Tom" };
    update();

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (views[i]->kind, Kind::plugin);
        EXPECT_EQ (views[i]->text, juce::String::charToString ('A' + i));
        EXPECT_TRUE (takesClicks (*views[i]));
    }
    // The add place is the first row after the last plug-in, and sidechain lines use the rows
    // after it.
    EXPECT_EQ (views[3]->kind, Kind::add);
    EXPECT_EQ (views[3]->getTooltip(), "Add a plugin. You can also drag one here from another strip.");
    EXPECT_EQ (views[4]->kind, Kind::sidechainLine);
    EXPECT_EQ (views[4]->text, "Comp on Kick");
    EXPECT_EQ (views[4]->lineIndex, 0);
    EXPECT_EQ (views[5]->kind, Kind::sidechainLine);
    EXPECT_EQ (views[5]->lineIndex, 1);

    actions.lines.clear();
    update();
    EXPECT_EQ (views[4]->kind, Kind::empty);
    // An empty row lets clicks through to what lies behind it.
    EXPECT_FALSE (takesClicks (*views[4]));
}

TEST_F (SlotFixture, OverflowRowCountsAndOffersAdd)
{
    for (int i = 0; i < 8; ++i)
        addSlot (chain, "P" + juce::String (i));
    // Eight plug-ins on six rows: the first five rows show P0 to P4 and the last stands for the
    // other 8 - 5 = 3. The add place has no row of its own here, so this one offers adding too.
    update (6);
    auto& more = *views[5];
    EXPECT_EQ (more.kind, Kind::more);
    EXPECT_EQ (more.text, "+3 more" + juce::String::fromUTF8 (" \xc2\xb7 add"));
    EXPECT_TRUE (more.getTooltip().startsWith ("P5, P6, P7\nClick: open one of them, or add a plug-in."));

    // With ten plug-ins the chain is full. The count becomes 10 - 5 = 5, and neither text nor
    // tooltip may still offer to add one.
    addSlot (chain, "P8");
    addSlot (chain, "P9");
    update (6);
    EXPECT_EQ (views[5]->text, "+5 more");
    EXPECT_FALSE (views[5]->getTooltip().contains ("or add a plug-in"));

    // A full chain on a strip with ten rows: the last row is the overflow for one.
    update (10);
    EXPECT_EQ (views[9]->kind, Kind::more);
    EXPECT_EQ (views[9]->text, "+1 more");
    EXPECT_EQ (views[8]->kind, Kind::plugin);

    // A view never told its strip's row count never overflows.
    InsertSlotView loose (5, 9, actions);
    loose.updateFrom (chain, 44100.0);
    EXPECT_EQ (loose.kind, Kind::plugin);
}

TEST_F (SlotFixture, FaultAndOffStates)
{
    auto& crashed = addSlot (chain, "Crashy");
    // The six slots cover one state each, and their order must match the expected table below,
    // which is read by index.
    crashed.setFault (cindral::fault::Reason::sandboxCrashed);
    auto& stalled = addSlot (chain, "Stuck");
    stalled.setFault (cindral::fault::Reason::sandboxStalled);
    auto& cpu = addSlot (chain, "Heavy");
    cpu.setFault (cindral::fault::Reason::tooMuchCpu);
    auto& offline = addSlot (chain, "Held", "Other Maker", 0, false);
    offline.offlineReason = "safe mode";
    auto& bypassed = addSlot (chain, "Quiet", "halvo audio");
    bypassed.bypassed = true;
    addSlot (chain, "Own", "Tamsel Labs");
    update (10);

    struct Expect { juce::Colour c; bool off, fault; const char* tip; };
    // Both sandbox faults are red and restart on a click; the CPU fault is amber and is cleared
    // from the right-click menu. The slot that isn't running counts as off and as a fault at once,
    // while a bypassed one is only off.
    const Expect expected[] {
        { colour::red, false, true, "Crashed inside its sandbox. Only this plugin stopped; your audio kept playing.\nClick to restart it." },
        { colour::red, false, true, "Stopped responding, so it was bypassed. Your audio kept playing.\nClick to restart it." },
        { colour::amber, false, true, "Used too much CPU and was bypassed. Your audio kept playing.\nRight-click to turn it back on." },
        { colour::red, true, true, "\nNot running: safe mode\nClick to try loading it." },
        { halvoui::skin (juce::Colour (0xff3a3d44)), true, false, "\nOff\n" },
        { colour::sage, false, false, "Runs inside Pondera" },
    };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (views[i]->colour, expected[i].c) << i;
        EXPECT_EQ (views[i]->off, expected[i].off) << i;
        EXPECT_EQ (views[i]->fault, expected[i].fault) << i;
        EXPECT_TRUE (views[i]->getTooltip().contains (expected[i].tip)) << i << ": " << views[i]->getTooltip();
    }

    // The chain's switch turns every healthy slot off without touching its own flag: slot 5 was
    // not bypassed and now reads off. For slot 4, which is bypassed itself, the tooltip names the
    // chain's switch as the reason.
    chain.fxOff = true;
    update (10);
    EXPECT_TRUE (views[4]->getTooltip().contains ("\nOff (this strip's FX are off)"));
    EXPECT_TRUE (views[5]->off);
    EXPECT_EQ (views[2]->colour, colour::amber) << "a fault shows over FX off";
}

TEST_F (SlotFixture, LatencyInTooltipAndBadge)
{
    // At 44100 Hz, 220 samples are 4.989 ms and 221 are 5.011 ms, one on each side of the 5 ms
    // limit. Comparing the stored value and not only the text shows that it isn't rounded before
    // it is compared.
    addSlot (chain, "Look", "Other Maker", 220);
    addSlot (chain, "Ahead", "Other Maker", 221);
    update();
    EXPECT_TRUE (views[0]->getTooltip().contains ("\nAdds 4.99 ms of latency"));
    EXPECT_LT (views[0]->latencyMs, 5.0);
    EXPECT_TRUE (views[1]->getTooltip().contains ("\nAdds 5.01 ms of latency"));
    EXPECT_GE (views[1]->latencyMs, 5.0);
}

TEST_F (SlotFixture, UnchangedChainRepaintsNothing)
{
    addSlot (chain, "A", "Other Maker", 64);
    addSlot (chain, "B");
    // The first update has to paint the new contents, so it runs before the count is taken.
    update();
    int before = 0;
    for (auto* v : views)
        before += v->repaints;
    for (int i = 0; i < 5; ++i)
        update();
    int after = 0;
    for (auto* v : views)
        after += v->repaints;
    EXPECT_EQ (after, before);

    // A change to slot 1 must repaint its view exactly once more: one repaint from the first
    // update and one from this, with none from the five rounds between.
    chain.getSlot (1)->bypassed = true;
    update();
    EXPECT_EQ (views[1]->repaints, 2);
}

TEST_F (SlotFixture, ReleasesBecomeActions)
{
    addSlot (chain, "A");
    actions.lines = { "Line" };
    update();  // 0 plugin, 1 add, 2 sidechain line
    // Presses and releases at one point halfway down the 24-pixel row, then returns the last
    // recorded call.
    auto release = [&] (int view, float x, juce::ModifierKeys mods)
    {
        auto& v = *views[view];
        v.mouseDown (mouseAt (v, { x, 12.0f }, mods));
        v.mouseUp (mouseAt (v, { x, 12.0f }, mods));
        return actions.last();
    };
    // The left end of a plug-in row is its on/off switch, but only for the left button. A right
    // click at the same x opens the menu, as it would elsewhere on the row.
    EXPECT_EQ (release (0, 8.0f, leftButton), "insertToggled 5 0");
    EXPECT_EQ (release (0, 8.0f, rightButton), "insertClicked 5 0 popup");
    EXPECT_EQ (release (0, 80.0f, leftButton), "insertClicked 5 0");
    EXPECT_EQ (release (1, 80.0f, rightButton), "insertClicked 5 1 popup");
    const auto count = actions.calls.size();
    // The returned text is ignored here because it would be the previous call; the count tells
    // whether a new one was made.
    release (2, 80.0f, rightButton);
    EXPECT_EQ (actions.calls.size(), count) << "a pop-up click on a sidechain line does nothing";

    // A release outside the view is no click.
    views[0]->mouseDown (mouseAt (*views[0], { 80.0f, 12.0f }, leftButton));
    // The press was inside, but y = 40 is below the 24-pixel row, so moving off before letting go
    // cancels the click.
    views[0]->mouseUp (mouseAt (*views[0], { 80.0f, 40.0f }, leftButton));
    EXPECT_EQ (actions.calls.size(), count);
}

TEST_F (SlotFixture, DropsParseTheDescription)
{
    // With an empty chain the target is row 1, past the add place, so a drop is accepted on a row
    // that holds no plug-in.
    update();
    auto& target = *views[1];
    auto details = [&] (const juce::String& text, juce::Component* source)
    {
        return juce::DragAndDropTarget::SourceDetails (text, source, {});
    };
    InsertSlotView other (3, 1, actions);
    // The text reads insert, source strip, source slot. The row refuses a drag that comes from its
    // own place, 5:1, since that would move nothing, and text with another prefix.
    EXPECT_TRUE (target.isInterestedInDragSource (details ("insert:3:1", &other)));
    EXPECT_FALSE (target.isInterestedInDragSource (details ("insert:5:1", &target)));
    EXPECT_FALSE (target.isInterestedInDragSource (details ("file:3:1", &other)));

    target.itemDropped (details ("insert:3:1", &other));
    // The call gives the source first and the target second.
    EXPECT_EQ (actions.last(), "insertDropped 3:1 5:1");
    const auto count = actions.calls.size();
    // Descriptions with too few or too many parts are ignored and not read as far as they go, so
    // neither drop may record a call.
    target.itemDropped (details ("insert:3", &other));
    target.itemDropped (details ("insert:1:2:3", &other));
    EXPECT_EQ (actions.calls.size(), count);
}
} // namespace
