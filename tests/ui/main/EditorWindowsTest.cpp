// Plug-in editor windows as the main window keeps them: real windows (run
// under xvfb-run), one per slot, closed before their slot can go.

#include "tests/ui/main/SlotTestSupport.h"

#include "sandbox/Protocol.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

using namespace cindral;

namespace
{
// Adds nothing to SlotFixture; it only gives this suite its own name. The tests take the main
// window, the engine, the slot helper put() and the effects recorder fx from the base. Since fx
// stands in for the screen effects, a close that is posted for later runs when a test calls
// fx->runPending().
class EditorWindows : public main_test::SlotFixture {};

/** A plug-in with a sidechain input and an editor 200 px wide. */
class NarrowKeyed : public main_test::NamedPlugin
{
public:
    NarrowKeyed() : NamedPlugin ("Narrow", true) {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
        struct Editor : juce::AudioProcessorEditor
        {
            // The size is set in the constructor, so the editor has its bounds as soon as it
            // exists. 200 px is less than the 300 px minimum of the sidechain bar, which lets the
            // test tell the bar's width from the editor's.
            explicit Editor (juce::AudioProcessor& p) : AudioProcessorEditor (p) { setSize (200, 150); }
        };
        // JUCE leaves the deletion of the returned editor to the caller, so the plug-in keeps no
        // pointer of its own here.
        return new Editor (*this);
    }
};
} // namespace

TEST_F (EditorWindows, OneWindowPerSlotThatTogglingCloses)
{
    auto& w = window();
    auto& slot = put (2, "Comp");

    w.openEditor (2, 0);
    // openEditor does not toggle: the second call must leave the window open, unlike the plain
    // click on the slot further down.
    w.openEditor (2, 0);
    ASSERT_EQ (w.windows().openCount(), 1u) << "opening twice brings the one window forward";
    auto* window = w.windows().windowFor (&slot);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    // The separator holds bytes outside ASCII, so it has to go through fromUTF8; a juce::String
    // made straight from such a literal would not hold the right character.
    EXPECT_EQ (window->getName(), engine->chainName (2) + juce::String::fromUTF8 ("  \xc2\xb7  ") + "Comp");
    EXPECT_TRUE (slot.editorOpen);

    // A left click on the running plug-in toggles: this one closes it.
    w.insertClicked (2, 0, anchor, false);
    EXPECT_TRUE (w.windows().noneOpen());
    EXPECT_FALSE (slot.editorOpen);
    w.insertClicked (2, 0, anchor, false);
    EXPECT_EQ (w.windows().openCount(), 1u);

    // Offline or missing slots open nothing.
    put (2, "Gone", false);
    // The window counted below is the one the last click opened on slot 0. The three requests ask
    // for the offline slot, a slot index past the end and a chain number that does not exist, and
    // the count has to stay at 1 through them.
    w.openEditor (2, 1);
    w.openEditor (2, 7);
    w.openEditor (3000, 0);
    EXPECT_EQ (w.windows().openCount(), 1u);
}

TEST_F (EditorWindows, TheCloseButtonClosesLaterAndClearsTheMark)
{
    auto& w = window();
    auto& slot = put (0, "Verb");
    w.openEditor (0, 0);
    ASSERT_EQ (w.windows().openCount(), 1u);

    // Calls the handler as the button itself would. The window is still on the call stack at that
    // moment, so the close is only queued: the count stays 1 until runPending() runs the queue,
    // and the slot's mark is cleared along with the window.
    w.windows().windowFor (w.windows().openSlots().front())->closeButtonPressed();
    EXPECT_EQ (w.windows().openCount(), 1u) << "never deleted inside its own button's handler";
    fx->runPending();
    EXPECT_TRUE (w.windows().noneOpen());
    EXPECT_FALSE (slot.editorOpen);
}

TEST_F (EditorWindows, EveryWayOfDeletingASlotClosesItsWindowFirst)
{
    auto& w = window();
    knownEffect ("Nowhere");
    struct Case { const char* what; std::function<void()> remove; };
    // The lambdas share one contract: chain 1 holds one plug-in at index 0 with its editor open,
    // and after the call no editor window may be left. A new way of removing a slot belongs in
    // this table.
    const Case cases[] = {
        { "removePlugin", [&] { w.removePlugin (1, 0); } },
        { "the slot menu's Remove", [&] { w.insertClicked (1, 0, anchor, true); fx->choose (8); } },
        { "a preset replacing the chain", [&] {
              auto root = juce::XmlElement ("HALVOCHAIN");
              root.setAttribute ("kind", "channel");
              auto* entry = root.createNewChildElement ("PLUGIN");
              juce::PluginDescription d;
              d.name = "Ghost";
              d.pluginFormatName = "VST3";
              d.fileOrIdentifier = "/nowhere/Ghost.vst3";
              // addChildElement takes ownership of the raw pointer, hence the release(); keeping
              // the unique_ptr as well would delete the element twice.
              entry->addChildElement (d.createXml().release());
              const auto file = testing_support::makeTempFolder ("onepreset").getChildFile ("Ghost.halvochain");
              // An ASSERT in a lambda returns from the lambda only, so a failed write ends this
              // step and the checks after c.remove() still run.
              ASSERT_TRUE (root.writeTo (file));
              w.loadPreset (*chainpresets::read (file), { 1 }, true);
          } },
        { "closing all", [&] { w.windows().closeAll(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empties the chain first, so the plug-in put next sits at index 0 whatever the round
        // before left behind.
        engine->chainFor (1)->clearInserts();
        put (1, "Comp");
        w.openEditor (1, 0);
        ASSERT_EQ (w.windows().openCount(), 1u);
        c.remove();
        EXPECT_TRUE (w.windows().noneOpen());
        // noneOpen() reports the main window's own bookkeeping. Walking the desktop also finds a
        // window that was dropped from that list but not deleted, and which could still point at a
        // slot that is gone.
        int pluginWindows = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            pluginWindows += dynamic_cast<PluginWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
        EXPECT_EQ (pluginWindows, 0);
    }
}

TEST_F (EditorWindows, APluginWithASidechainGetsTheBarAboveItsEditor)
{
    auto& w = window();
    auto slot = std::make_unique<InsertSlot>();
    slot->description.name = "Narrow";
    slot->setPlugin (std::make_unique<NarrowKeyed>());
    slot->hasSidechainBus = true;
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the slot at the
    // same address, so the pointer stays good while the chain owns it.
    auto* raw = slot.get();
    engine->chainFor (3)->addInsert (std::move (slot), -1);

    w.openEditor (3, 0);
    ASSERT_EQ (w.windows().openCount(), 1u);
    auto* content = w.windows().windowFor (raw)->getContentComponent();
    ASSERT_NE (content, nullptr);
    // The wider of the two sets the width: 300 for the bar against 200 for the editor. The heights
    // add up, 150 + 34 = 184.
    EXPECT_EQ (content->getWidth(), 300) << "the bar is at least 300 px wide";
    EXPECT_EQ (content->getHeight(), 150 + 34);
    auto* editor = raw->plugin->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 34, 200, 150)) << "at the left, under the bar";
    EXPECT_FALSE (w.windows().windowFor (raw)->isResizable());

    // Moving the plug-in keeps its window with it.
    w.insertDropped (3, 0, 6, 0, false);
    // The same address in chain 6 shows that the slot object itself was moved, not rebuilt. That
    // is why a window keyed by slot pointer can stay open across the drop.
    EXPECT_EQ (engine->chainFor (6)->getSlot (0), raw);
    EXPECT_EQ (w.windows().openCount(), 1u);
    w.windows().closeAll();
    EXPECT_FALSE (raw->editorOpen);
}

TEST_F (EditorWindows, ThePluginManagerReadsALeftoverMarkerAndOpensOnce)
{
    auto& w = window();
    const auto recorder = w.useEffects (cindral::makeScreenEffects());   // its real window
    // The marker holds the path of the plug-in that was being scanned. Opening the manager has to
    // move that path to the blacklist and delete the file, as the two checks after the first
    // opening show.
    const auto marker = folder.getChildFile ("plugin-scan.marker");
    marker.replaceWithText ("/nowhere/Crashed.vst3");

    // Searches the desktop afresh on each call, because dialogs come and go with the messages and
    // pointers from an earlier call may be stale.
    auto managers = []
    {
        juce::Array<juce::DialogWindow*> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (d->getName() == "Plugin manager")
                    found.add (d);
        return found;
    };

    w.showPluginManager();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return managers().size() == 1; }, 3000));
    EXPECT_TRUE (engine->knownPlugins.getBlacklistedFiles().contains ("/nowhere/Crashed.vst3"));
    EXPECT_FALSE (marker.exists());

    // Asked again, the open one comes forward: a second one would take the
    // marker of a scan running in the first for a leftover.
    w.showPluginManager();
    // The condition is never true, so this simply runs messages for the full 200 ms and gives a
    // wrongly opened second dialog time to appear.
    testing_support::pumpMessagesUntil ([] { return false; }, 200);
    auto both = managers();
    ASSERT_EQ (both.size(), 1);
    auto* list = dynamic_cast<juce::PluginListComponent*> (both[0]->getContentComponent());
    ASSERT_NE (list, nullptr);
    // Asked for at 780 x 560; a window manager may hand the content more.
    EXPECT_GE (list->getWidth(), 780);
    EXPECT_GE (list->getHeight(), 560);

    // Escape closes it; the next request opens a new one.
    static_cast<juce::Component*> (both[0])->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return managers().isEmpty(); }, 3000));
    w.showPluginManager();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return managers().size() == 1; }, 3000));
    // The test removes the last dialog itself, or it would stay on the desktop for later tests.
    // The loop walks the returned array and not the desktop, so deleting does not disturb it.
    for (auto* d : managers())
        delete d;
}

TEST_F (EditorWindows, ASandboxedPluginGetsNoWindowHereAndADeadWorkerIsNotAsked)
{
    auto& w = window();
    const auto other = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
    ASSERT_TRUE (other.name.isNotEmpty());
    engine->knownPlugins.addType (other);
    juce::String error;
    // The plug-in has to be among the known ones first, and this call has to put it in a worker:
    // the checks below mean something only if slot->sandboxed is set.
    ASSERT_TRUE (engine->addPlugin (1, other, -1, error)) << error;
    auto* slot = engine->chainFor (1)->getSlot (0);
    ASSERT_NE (slot->sandboxed, nullptr) << "another maker's plug-in runs in a worker";
    auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get());
    ASSERT_NE (proxy, nullptr);

    // A worker that is gone gets no request: nothing waits for its answer.
    proxy->getProcess()->stop();
    // The time limit is the real check: a request that waited for the stopped worker would show up
    // as lost time. The counter is unsigned, so the difference holds even if it wraps in between.
    const auto started = juce::Time::getMillisecondCounter();
    w.openEditor (1, 0);
    w.toggleEditor (1, 0);
    w.insertClicked (1, 0, anchor, false);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_TRUE (w.windows().noneOpen()) << "the worker owns that window";
    EXPECT_FALSE (slot->editorOpen);
    EXPECT_FALSE (proxy->isEditorShown());
}
