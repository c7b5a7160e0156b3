/*
 * Opens the sidechain source picker for one plug-in slot, sends mouse events straight to its list
 * and checks which keys the engine then holds. The keys live in the engine, by chain and slot, so
 * a press in the list is verified through keysOf and a change made in the engine is verified in
 * the list. Row positions are recomputed from the engine's own list of sources, so the helpers
 * must match the list's layout. The tests that close the picker put it in a call-out box and pump
 * messages until the box is gone.
 */
#include "ui/SidechainPicker.h"

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "tests/common/StubProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace cindral;
namespace sc = cindral::sidechain;

using testing_support::KeyedPlugin;

/** A call-out box that the panel can dismiss, deleted when it is, as the one
    launchAsynchronously makes, but inside `host` instead of on the desktop.
    JUCE's own closes itself whenever another program has the keyboard focus,
    and the tests beside this one on the same display open windows of theirs. */
juce::CallOutBox& launchInside (juce::Component& host, std::unique_ptr<juce::Component> content,
                                juce::Rectangle<int> area)
{
    // Keeps the content and the box together for as long as the box is modal. Nothing here deletes
    // an Owner: entering the modal state hands it to JUCE's modal manager.
    struct Owner : juce::ModalComponentManager::Callback
    {
        Owner (std::unique_ptr<juce::Component> c, juce::Rectangle<int> a, juce::Component& parent)
            : content (std::move (c)), box (*content, a, &parent)
        {
            box.setVisible (true);
            box.enterModalState (true, this);   // the manager deletes its callback, and with it the box
        }
        // Nothing needs doing when the box is dismissed, as the deletion that follows destroys
        // both members.
        void modalStateFinished (int) override {}
        // The content must come before the box: the box is built around a reference to it, and
        // members are destroyed in reverse order, so the box goes first.
        std::unique_ptr<juce::Component> content;
        juce::CallOutBox box;
    };
    // The reference is good only until the box is dismissed, so callers that outlast it watch it
    // through a SafePointer.
    return (new Owner (std::move (content), area, host))->box;
}

// The engine is the shared state: the tests fill its chains, the panel edits its keys, and the
// helpers ask it where each row is.
class PickerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theme::startUp();
        engine.prepare (48000.0, 256, 4, 2);
        engine.setChannelCount (8);
        // SourcesStoreTheirIds ticks this bus as a source for the main bus.
        auto& bus = *engine.auxBus (2);
        bus.active = true;
    }

    /** Puts a plug-in into a chain: with a sidechain input unless `keyed` is false. */
    InsertSlot& place (int chainId, bool keyed = true)
    {
        auto slot = std::make_unique<InsertSlot>();
        slot->description.name = keyed ? "Ducker" : "Plain";
        if (keyed)
            slot->setPlugin (std::make_unique<KeyedPlugin>());
        else
            slot->setPlugin (std::make_unique<mixer_test::QuietPlugin>());
        // The flag is set by hand to match the plug-in. The picker watches it while open, as
        // ClosesWhenReplacedByAPluginWithoutSidechain shows.
        slot->hasSidechainBus = keyed;
        // Taken before the move empties the unique_ptr. It stays valid as long as the slot is in
        // the chain.
        auto* raw = slot.get();
        engine.chainFor (chainId)->addInsert (std::move (slot), -1);
        return *raw;
    }

    /** The picker's list: the component its viewport shows. */
    static juce::Component& listOf (juce::Component& box)
    {
        // The viewport is found by its type among the direct children. Returning a reference
        // leaves no way to say that there is none, hence the exception below, which GoogleTest
        // reports as a failure.
        for (auto* child : box.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return *viewport->getViewedComponent();
        throw std::runtime_error ("no list");
    }

    /** The top of a source's row, laid out as the list lays it: a 20 px
        header before each section, 26 px per source. */
    int rowTop (int chainId, int source)
    {
        // Starting from -1 gives the first source a header too. With two sources in the first
        // section and a third in the next, the tops are 20, 46 and 92: the second section begins
        // at 72 and its header adds 20.
        int y = 0, section = -1;
        for (const auto& s : engine.keySources (chainId))
        {
            if (s.kind != section)
            {
                y += 20;
                section = s.kind;
            }
            if (s.id == source)
                return y;
            y += 26;
        }
        // FAIL cannot be used in a function that returns a value, so the failure is added and a
        // position far above the list is returned, where a press meets no row.
        ADD_FAILURE() << "no row for source " << source;
        return -1000;
    }

    void click (juce::Component& list, int chainId, int source, int x = 120)
    {
        const int top = rowTop (chainId, source);
        // 12 px down is about the middle of a 26 px row, and x 120 falls on the name, left of the
        // pills.
        list.mouseDown (ui_test::eventAt (list, { x, top + 12 }));
    }

    void clickPill (juce::Component& list, int chainId, int source, bool mute)
    {
        const int top = rowTop (chainId, source);
        // The pills are placed from the right edge: mute is pressed 30 px in and PRE 84 px in.
        list.mouseDown (ui_test::eventAt (list, { list.getWidth() - (mute ? 30 : 84), top + 10 }));
    }

    juce::String tooltipAt (juce::Component& list, juce::Point<int> p)
    {
        // The tooltip depends on the row and part under the mouse, so the move has to come before
        // the question.
        list.mouseMove (ui_test::eventAt (list, p));
        return dynamic_cast<juce::TooltipClient&> (list).getTooltip();
    }

    AudioEngine engine;
};

TEST_F (PickerFixture, OpensOnlyForAKeyedPlugin)
{
    place (2);
    place (3, false);
    mixer_test::addSlot (*engine.chainFor (4), "Offline", "Other Maker", 0, false);

    EXPECT_NE (sc::createPanel (engine, 2, 0), nullptr);
    EXPECT_EQ (sc::createPanel (engine, 2, 1), nullptr);   // past the chain's end
    EXPECT_EQ (sc::createPanel (engine, 2, -1), nullptr);
    EXPECT_EQ (sc::createPanel (engine, 3, 0), nullptr);   // no sidechain input
    EXPECT_EQ (sc::createPanel (engine, 4, 0), nullptr);   // held offline
    EXPECT_EQ (sc::createPanel (engine, 5, 0), nullptr);   // empty chain
    // None of these ids leads to a keyed plug-in, and each must give a null panel. The id is
    // streamed to tell them apart.
    for (int id : { 128, 999, 1008, 1999, 2001, -1 })
        EXPECT_EQ (sc::createPanel (engine, id, 0), nullptr) << id;
}

TEST_F (PickerFixture, TickingAChannelThenItsPills)
{
    place (2);
    auto box = sc::createPanel (engine, 2, 0);
    auto& list = listOf (*box);
    const int ch5 = keysource::forChannel (5);

    click (list, 2, ch5);
    // Channel index 5 is stored as 6, with no flags yet.
    EXPECT_EQ (engine.keysOf (2, 0), std::vector<int> { 6 });
    // The same row has three tooltips: one for each pill and one for the name.
    EXPECT_TRUE (tooltipAt (list, { list.getWidth() - 84, rowTop (2, ch5) + 10 }).startsWith ("PRE: before"));
    EXPECT_TRUE (tooltipAt (list, { list.getWidth() - 30, rowTop (2, ch5) + 10 }).startsWith ("Lit: a muted"));
    EXPECT_TRUE (tooltipAt (list, { 120, rowTop (2, ch5) + 12 }).startsWith ("Untick"));

    // The PRE pill switches 1000000 and the mute pill 2000000 on top of the source's 6. PRE gives
    // 1000006, mute then gives 3000006, and PRE again leaves 2000006. Neither press touches the
    // other flag or unticks the source.
    clickPill (list, 2, ch5, false);
    EXPECT_EQ (engine.keysOf (2, 0), std::vector<int> { 1000006 });
    clickPill (list, 2, ch5, true);
    EXPECT_EQ (engine.keysOf (2, 0), std::vector<int> { 3000006 });
    clickPill (list, 2, ch5, false);
    EXPECT_EQ (engine.keysOf (2, 0), std::vector<int> { 2000006 });

    // Unticking removes the whole entry, flags included.
    click (list, 2, ch5);  // the name: unticks
    EXPECT_TRUE (engine.keysOf (2, 0).empty());

    // Headers and the space below the last row do nothing.
    list.mouseDown (ui_test::eventAt (list, { 120, 5 }));
    list.mouseDown (ui_test::eventAt (list, { 120, list.getHeight() + 50 }));
    EXPECT_TRUE (engine.keysOf (2, 0).empty());
}

TEST_F (PickerFixture, SourcesStoreTheirIds)
{
    place (chainid::mainBus);
    place (2);
    struct Case { int chainId, source; int stored; };
    const Case cases[] {
        { chainid::mainBus, keysource::mainBus, -100 },
        { chainid::mainBus, keysource::forAuxBus (2), -3 },
        { 2, keysource::forDeviceInput (0), 100001 },
    };
    for (const auto& c : cases)
    {
        // Each case gets a new panel for its own chain. The second press has cleared the chain's
        // keys, so a later case on the same chain starts empty.
        auto box = sc::createPanel (engine, c.chainId, 0);
        ASSERT_NE (box, nullptr);
        auto& list = listOf (*box);
        click (list, c.chainId, c.source);
        EXPECT_EQ (engine.keysOf (c.chainId, 0), std::vector<int> { c.stored }) << c.source;

        // No pills outside the channels: a press where they would be unticks.
        clickPill (list, c.chainId, c.source, false);
        EXPECT_TRUE (engine.keysOf (c.chainId, 0).empty()) << c.source;
    }
}

TEST_F (PickerFixture, OwnInputHasNoPills)
{
    place (2);
    auto box = sc::createPanel (engine, 2, 0);
    auto& list = listOf (*box);
    // Chain 2 belongs to channel index 2, so this is the chain keying itself.
    const int own = keysource::forChannel (2);
    EXPECT_EQ (tooltipAt (list, { 120, rowTop (2, own) + 12 }), "Its own input: the plug-in listens to what it is processing");
    click (list, 2, own);
    ASSERT_EQ (engine.keysOf (2, 0), std::vector<int> { own });
    // A press where the mute pill would be counts as a press on the row and unticks it.
    clickPill (list, 2, own, true);
    EXPECT_TRUE (engine.keysOf (2, 0).empty());
}

TEST_F (PickerFixture, FourAtMost)
{
    place (2);
    auto box = sc::createPanel (engine, 2, 0);
    auto& list = listOf (*box);
    // Index 2 is left out because it is the chain's own channel.
    for (int channel : { 0, 1, 3, 4 })
        click (list, 2, keysource::forChannel (channel));
    ASSERT_EQ (engine.keysOf (2, 0).size(), 4u);

    const int fifth = keysource::forChannel (6);
    // The limit is reached, so the press must be refused without replacing an earlier key.
    click (list, 2, fifth);
    EXPECT_EQ (engine.keysOf (2, 0).size(), 4u);
    EXPECT_EQ (tooltipAt (list, { 120, rowTop (2, fifth) + 12 }), "Four sources at most: untick one first");

    // A source that may not key the chain gives its own reason first.
    for (const auto& s : engine.keySources (2))
        if (s.unavailable)
        {
            EXPECT_EQ (tooltipAt (list, { 120, rowTop (2, s.id) + 12 }), s.reason);
            break;
        }

    // A dimmed row takes no hover highlight: render and compare with an idle row.
    cindral::CindralLookAndFeel look;
    list.mouseMove (ui_test::eventAt (list, { 200, rowTop (2, fifth) + 12 }));
    auto image = list.createComponentSnapshot (list.getLocalBounds());
    const auto hovered = image.getPixelAt (200, rowTop (2, fifth) + 2);
    // Leaving the list ends the hover, so the second image shows the row at rest. Equal pixels
    // mean the hover had drawn nothing.
    list.mouseExit (ui_test::eventAt (list, { 200, -50 }));
    image = list.createComponentSnapshot (list.getLocalBounds());
    EXPECT_EQ (hovered, image.getPixelAt (200, rowTop (2, fifth) + 2));

    // Unticking one lets a fifth in.
    click (list, 2, keysource::forChannel (0));
    click (list, 2, fifth);
    // The first four ticks stored 1, 2, 4 and 5. Removing 1 made room for channel index 6, stored
    // as 7.
    EXPECT_EQ (engine.keysOf (2, 0), (std::vector<int> { 2, 4, 5, 7 }));

    // "Clear all".
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
        {
            EXPECT_EQ (b->getButtonText(), "Clear all");
            b->onClick();
        }
    EXPECT_TRUE (engine.keysOf (2, 0).empty());
}

TEST_F (PickerFixture, FollowsChangesMadeElsewhereAndClosesWhenThePluginGoes)
{
    place (2);
    auto owned = sc::createPanel (engine, 2, 0);
    // Plain access is taken before ownership moves into the call-out box; the panel itself stays
    // at the same address.
    auto* box = owned.get();
    auto& list = listOf (*box);
    juce::Component host;
    host.setBounds (0, 0, 1200, 900);
    auto& callout = launchInside (host, std::move (owned), { 200, 200, 30, 20 });
    // Becomes null when the box is deleted, which makes the closing visible without touching a
    // dead object.
    juce::Component::SafePointer<juce::Component> alive (&callout);
    const int before = list.getHeight();

    // The key is set in the engine, past the list, so the list has to notice it by itself.
    engine.setKeys (2, 0, { 4 });
    auto image = [&] { return list.createComponentSnapshot (list.getLocalBounds()); };
    const auto ticked = [&] { return image().getPixelAt (13, rowTop (2, 4) + 12); };
    // Read after the key is set but before any message is pumped. The panel's timer has not run
    // yet, so this is still the unticked look, and a later difference proves the update.
    const auto idle = ticked();
    // Within a tick of the timer the list shows the key (a filled blue box).
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ticked() != idle; }, 1000));
    EXPECT_EQ (list.getHeight(), before);

    // The panel's slot is gone from the chain, so it must close its box. Closing runs through
    // messages, hence the wait of up to a second.
    engine.removePlugin (2, 0);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return alive == nullptr; }, 1000));
}

TEST_F (PickerFixture, ClosesWhenReplacedByAPluginWithoutSidechain)
{
    auto& slot = place (2);
    juce::Component host;
    host.setBounds (0, 0, 1200, 900);
    auto& callout = launchInside (host, sc::createPanel (engine, 2, 0), { 200, 200, 30, 20 });
    juce::Component::SafePointer<juce::Component> alive (&callout);
    // Letting the panel run for a while first shows that it stays open as long as the slot has its
    // sidechain, so the closing below is caused by the flag.
    testing_support::settleMessages (250);
    ASSERT_NE (alive, nullptr);
    // Clearing the flag on the same slot stands for the swap: the slot still exists, so the panel
    // must check more than its presence.
    slot.hasSidechainBus = false;
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return alive == nullptr; }, 1000));
}

TEST_F (PickerFixture, TallListsScroll)
{
    // The box is the list's height plus 96, up to 500. A list of 403 gives 499, 404 reaches the
    // limit exactly, and anything taller scrolls.
    EXPECT_EQ (sc::boxHeightFor (40), 136);
    EXPECT_EQ (sc::boxHeightFor (403), 499);
    EXPECT_EQ (sc::boxHeightFor (404), 500);
    EXPECT_EQ (sc::boxHeightFor (2000), 500);

    // Three channels keep the list under 404 px, so the box still fits it exactly.
    engine.setChannelCount (3);
    place (2);
    auto small = sc::createPanel (engine, 2, 0);
    ASSERT_LT (listOf (*small).getHeight(), 404);
    EXPECT_EQ (small->getWidth(), 420);
    EXPECT_EQ (small->getHeight(), listOf (*small).getHeight() + 96);

    engine.setChannelCount (40);
    // The keys are set before the panel is built, so it must show them from the start, without a
    // press.
    engine.setKeys (2, 0, { 3000006, 4 });
    auto tall = sc::createPanel (engine, 2, 0);
    auto& list = listOf (*tall);
    EXPECT_GT (list.getHeight(), 404);
    EXPECT_EQ (tall->getHeight(), 500);
    auto* viewport = list.findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    // The list is 10 px narrower than the viewport that shows it.
    EXPECT_EQ (list.getWidth(), viewport->getWidth() - 10);

    cindral::CindralLookAndFeel look;
    ui_test::keepShot (ui_test::snapshot (*tall, look, 420, 500), "sidechain-picker.png");
}

TEST_F (PickerFixture, KeyIndexByDecodedSource)
{
    const std::vector<int> keys { 3000006, -100, 100001, -2000003 };
    // The lookup compares sources with the flags taken off: 3000006 matches 6 and -2000003 matches
    // -3. The sign belongs to the source, so 3 does not match -3, and 100001 is a source in itself
    // without flags. The result is the position in the list, or -1 if the source is not there.
    EXPECT_EQ (sc::keyIndexOf (keys, 6), 0);
    EXPECT_EQ (sc::keyIndexOf (keys, -100), 1);
    EXPECT_EQ (sc::keyIndexOf (keys, 100001), 2);
    EXPECT_EQ (sc::keyIndexOf (keys, -3), 3);
    EXPECT_EQ (sc::keyIndexOf (keys, 3), -1);
    EXPECT_EQ (sc::keyIndexOf ({}, 6), -1);
}
} // namespace
