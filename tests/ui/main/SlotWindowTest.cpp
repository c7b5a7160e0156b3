// The main window on a real (xvfb) desktop with the real screen effects:
// a click on a strip's empty slot brings up the add-plug-in search, a click
// on a plug-in its editor window. Set PONDERA_SHOTS to keep the pictures.

#include "tests/ui/main/SlotTestSupport.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/PluginSearch.h"

using namespace cindral;

namespace
{
class SlotWindow : public main_test::SlotFixture {};

juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> pos)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1, false);
}

void click (juce::Component& c)
{
    const juce::Point<float> pos { (float) c.getWidth() * 0.6f, (float) c.getHeight() * 0.5f };
    c.mouseDown (clickAt (c, pos));
    c.mouseUp (clickAt (c, pos));
}

template <typename Wanted>
Wanted* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Wanted*> (child))
            return found;
        if (auto* deeper = findChild<Wanted> (*child))
            return deeper;
    }
    return nullptr;
}
} // namespace

TEST_F (SlotWindow, ClicksOnRealSlotViewsOpenTheSearchAndTheEditor)
{
    CindralLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    knownEffect ("Bright EQ", "Halvo Audio");
    engine->sandboxThirdParty = false;
    const auto delay = testing_support::describePlugin (testing_support::lv2::x42Delay);
    ASSERT_TRUE (delay.name.isNotEmpty());
    engine->knownPlugins.addType (delay);
    // The maker's own test plug-in runs in this process, with a parameter editor.
    const auto own = testing_support::describePlugin (testing_support::makerTestPluginBundle().getFullPathName());
    ASSERT_TRUE (own.name.isNotEmpty());
    engine->knownPlugins.addType (own);
    juce::String error;
    ASSERT_TRUE (engine->addPlugin (0, own, -1, error)) << error;

    auto& w = build();
    juce::DocumentWindow window ("Pondera", juce::Colours::black, 0);
    window.setContentNonOwned (&w, true);
    window.setVisible (true);
    w.refreshAll();

    ChannelStripView* strip = nullptr;
    for (auto* s : w.getStrips())
        if (s->index == 0)
            strip = s;
    ASSERT_NE (strip, nullptr);
    ASSERT_GE (strip->slots.size(), 2);
    ASSERT_EQ (strip->slots[0]->kind, InsertSlotView::Kind::plugin);
    ASSERT_EQ (strip->slots[1]->kind, InsertSlotView::Kind::add);

    // The empty slot: the search in a call-out box over the window.
    click (*strip->slots[1]);
    juce::CallOutBox* box = nullptr;
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return (box = findChild<juce::CallOutBox> (w)) != nullptr; }, 3000));
    ASSERT_NE (box, nullptr);
    auto* search = findChild<PluginSearch> (*box);
    ASSERT_NE (search, nullptr);
    EXPECT_EQ (search->title, "Add to " + engine->chainName (0));
    EXPECT_TRUE (box->isVisible());
    ui_test::keepShot (w.createComponentSnapshot (w.getLocalBounds()), "slots-add-search.png");

    // Choosing a row places the plug-in and closes the box.
    int row = -1;
    for (int i = 0; i < (int) search->rows.size(); ++i)
        if (search->rows[(size_t) i].title == delay.name)
            row = i;
    ASSERT_GE (row, 0);
    search->choose (row);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return findChild<juce::CallOutBox> (w) == nullptr; }, 3000));
    EXPECT_EQ (names (0), own.name + "," + delay.name);

    // The plug-in: its editor in a window of its own.
    w.refreshAll();
    click (*strip->slots[0]);
    ASSERT_EQ (w.windows().openCount(), 1u);
    auto& editorWindow = *w.windows().windowFor (w.windows().openSlots().front());
    EXPECT_TRUE (editorWindow.isOnDesktop());
    EXPECT_TRUE (editorWindow.isVisible());
    EXPECT_EQ (editorWindow.getName(), engine->chainName (0) + juce::String::fromUTF8 ("  \xc2\xb7  ") + own.name);
    EXPECT_TRUE (engine->chainFor (0)->getSlot (0)->editorOpen);
    // The plug-in's own editor is an embedded X window that a component
    // snapshot cannot see: the picture shows the sidechain bar over its place.
    ui_test::keepShot (editorWindow.createComponentSnapshot (editorWindow.getLocalBounds()), "slots-editor.png");

    click (*strip->slots[0]);
    EXPECT_TRUE (w.windows().noneOpen()) << "a second click closes it";

    window.clearContentComponent();
    controller.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
