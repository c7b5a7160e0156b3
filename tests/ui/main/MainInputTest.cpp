// The main window's own input plumbing: right-clicks on the mix-target bar's
// bus buttons, and its key listener following the window it sits in.

#include "tests/halvoui/UiTestSupport.h"
#include "ui/main/MainInput.h"

#include <gtest/gtest.h>

namespace
{
using ui_test::eventAt;
using M = juce::ModifierKeys;

// Each row sends one mouse event to busMenuRequest and compares the bus it returns, with -1
// standing for no menu.
TEST (MainInput, BusMenuOnlyFromBusButtons)
{
    juce::Component controller;
    juce::TextButton main ("Main L/R"), wedge ("Wedge"), plain;
    // Main L/R carries -1, the same value as a refusal, so a right-click on it gives -1 even
    // though it has the property.
    main.getProperties().set ("bus", -1);
    wedge.getProperties().set ("bus", 3);
    // The window gets a bus of its own so that the last row means something: reading the property
    // without excluding the controller would give 5 there, not -1.
    controller.getProperties().set ("bus", 5);

    struct Case { const char* what; juce::Component* from; M mods; int bus; };
    const Case cases[] {
        { "right-click on a bus button", &wedge, M::rightButtonModifier, 3 },
        { "left click on a bus button", &wedge, M::leftButtonModifier, -1 },
        { "Ctrl is the command key here, not a right-click", &wedge, M (M::leftButtonModifier | M::ctrlModifier), -1 },
        { "right-click on Main L/R", &main, M::rightButtonModifier, -1 },
        { "right-click on something without a bus", &plain, M::rightButtonModifier, -1 },
        { "right-click on the window itself", &controller, M::rightButtonModifier, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::busMenuRequest (eventAt (*c.from, { 4, 4 }, c.mods), controller), c.bus) << c.what;
}

// Returning true marks the press as consumed, so it goes no further once counted.
class CountingListener : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

/** Sends a key press to a window the way its peer does; 1 when `listener` got it. */
int pressesReaching (juce::Component& window, CountingListener& listener)
{
    // The count is never reset, so the difference isolates this one press from earlier ones.
    const int before = listener.presses;
    // The window must already be on the desktop, as otherwise it has no peer to send through.
    window.getPeer()->handleKeyPress (juce::KeyPress ('k', {}, 'k'));
    return listener.presses - before;
}

TEST (MainInput, KeyListenerFollowsTheTopLevel)
{
    juce::Component first, second, middle, controller;
    CountingListener listener;
    // Carried from call to call, this remembers the top level last followed, which is how the old
    // window can be let go.
    juce::Component::SafePointer<juce::Component> host;
    for (auto* w : { &first, &second })
    {
        w->setBounds (0, 0, 200, 100);
        w->addToDesktop (0);
    }

    cindral::followTopLevel (controller, listener, host);
    EXPECT_EQ (host.getComponent(), &controller) << "alone, it is its own top level and is not registered";

    // With two levels of nesting, the host must be the outermost parent, first, and not the direct
    // parent, middle.
    middle.addChildComponent (controller);
    first.addChildComponent (middle);
    cindral::followTopLevel (controller, listener, host);
    EXPECT_EQ (host.getComponent(), &first);
    EXPECT_EQ (pressesReaching (first, listener), 1);
    cindral::followTopLevel (controller, listener, host);
    EXPECT_EQ (pressesReaching (first, listener), 1) << "registered once, however often the hierarchy changes";

    // Moving middle takes the controller along, so its direct parent stays the same while its top
    // level changes.
    first.removeChildComponent (&middle);
    second.addChildComponent (middle);
    cindral::followTopLevel (controller, listener, host);
    EXPECT_EQ (host.getComponent(), &second);
    EXPECT_EQ (pressesReaching (first, listener), 0) << "the old window lets go";
    EXPECT_EQ (pressesReaching (second, listener), 1);

    // Middle is now the top level but was never put on the desktop, so only the host is checked
    // for it, not a key press.
    second.removeChildComponent (&middle);
    cindral::followTopLevel (controller, listener, host);
    EXPECT_EQ (host.getComponent(), &middle);
    EXPECT_EQ (pressesReaching (second, listener), 0);
    // The listener is declared after middle and so destroyed before it; removing it here keeps
    // middle from holding a dangling pointer.
    middle.removeKeyListener (&listener);
}
} // namespace
