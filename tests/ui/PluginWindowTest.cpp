/*
 * Checks how a plug-in's editor is created, how it can be wrapped in a sidechain bar, and how a
 * window shows either one. A stub plug-in hands out a small editor of known size, so the expected
 * pixels can be worked out by hand: the bar adds 34 px above the editor and is at least 300 px
 * wide. A plug-in gives out one editor at a time, so a test drops the open editor before asking
 * again, or uses a second plug-in. The bar's button follows its state on a later message, which is
 * why some steps pump the message loop. The last test opens real desktop windows.
 */
#include "ui/PluginWindow.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/StubProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace cindral;

/** An editor of a chosen size that can resize itself. */
class SizedEditor : public juce::AudioProcessorEditor
{
public:
    SizedEditor (juce::AudioProcessor& p, int w, int h, bool resizable) : juce::AudioProcessorEditor (p)
    {
        // The second argument turns off the editor's own corner grip; the first only tells the
        // host whether it may resize the editor.
        setResizable (resizable, false);
        // JUCE expects an editor to have its size by the end of its constructor, because the host
        // reads it right after creation.
        setSize (w, h);
    }
};

// hasEditor() and createEditor() read the same flag, so they agree even when a test flips it
// between two requests.
class EditorPlugin : public testing_support::StubProcessor<juce::AudioProcessor>
{
public:
    EditorPlugin() : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                      .withOutput ("Out", juce::AudioChannelSet::stereo())) {}
    bool hasEditor() const override { return withEditor; }
    juce::AudioProcessorEditor* createEditor() override { return withEditor ? new SizedEditor (*this, 200, 150, false) : nullptr; }
    bool withEditor = true;
};

class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override { theme::startUp(); }

    // Looks at direct children only, so a button inside the wrapped editor is not mistaken for the
    // bar's own. Returns null when there is none.
    static juce::TextButton* sidechainButtonOf (juce::Component& bar)
    {
        for (auto* c : bar.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c))
                return b;
        return nullptr;
    }

    // As a fixture member it outlives the locals of a test body, so editors and windows held there
    // are gone before their processor.
    EditorPlugin plugin;
};

TEST_F (WindowFixture, OwnEditorOrTheGenericOne)
{
    auto own = createPluginEditor (plugin);
    EXPECT_NE (dynamic_cast<SizedEditor*> (own.get()), nullptr);
    // The plug-in's editor is owned once: a second request while it is open gets nothing.
    EXPECT_EQ (createPluginEditor (plugin), nullptr);
    // The open editor has to go first: while it exists a request returns null, and the generic
    // editor below would never be made.
    own.reset();

    plugin.withEditor = false;
    auto generic = createPluginEditor (plugin);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.get()), nullptr);
}

TEST_F (WindowFixture, RealLv2WithoutItsOwnUiGetsTheGenericEditor)
{
    juce::String error;
    auto lv2 = testing_support::loadPlugin (testing_support::lv2::lspCompressorMono, 48000.0, 512, &error);
    // A machine without this plug-in skips the test instead of failing it.
    if (lv2 == nullptr)
        GTEST_SKIP() << "LV2 plug-in not installed: " << error;
    auto editor = createPluginEditor (*lv2);
    ASSERT_NE (editor, nullptr);
    // Written as an equality, so it holds in both directions: generic exactly when the plug-in
    // reports no editor of its own.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()) != nullptr, ! lv2->hasEditor());
    EXPECT_GT (editor->getWidth(), 0);
    editor.reset();
}

TEST_F (WindowFixture, BarIsAtLeast300WideAndFollowsTheEditor)
{
    // The hooks capture these two by reference, so they are declared before the bar and outlive
    // it.
    bool keyed = false;
    std::vector<juce::Rectangle<int>> opened;
    auto bar = createSidechainBar (createPluginEditor (plugin),
                                   { [&] { return keyed; }, [&] (juce::Rectangle<int> r) { opened.push_back (r); } });
    auto* editor = dynamic_cast<SizedEditor*> (bar->getChildComponent (1));
    ASSERT_NE (editor, nullptr);
    auto* button = sidechainButtonOf (*bar);
    ASSERT_NE (button, nullptr);

    // The 200 px editor is narrower than the minimum, so the bar takes 300; the height is 34 + 150
    // = 184. The button ends 10 px from the right edge: 300 - 10 - 100 = 190.
    EXPECT_EQ (bar->getWidth(), 300);
    EXPECT_EQ (bar->getHeight(), 184);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 34, 200, 150));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (190, 5, 100, 24));
    EXPECT_EQ (button->getButtonText(), "SIDECHAIN");
    EXPECT_FALSE (button->getToggleState());

    // Past the minimum the bar takes the editor's width. The button stays 10 px from the right:
    // 640 - 10 - 100 = 530, and the height is 34 + 400 = 434.
    editor->setSize (640, 400);
    EXPECT_EQ (bar->getWidth(), 640);
    EXPECT_EQ (bar->getHeight(), 434);
    EXPECT_EQ (button->getX(), 530);
    EXPECT_EQ (editor->getPosition(), juce::Point<int> (0, 34));

    // The button shows the keys within a tick, and clicking does not toggle it.
    keyed = true;
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return button->getToggleState(); }, 1000));
    keyed = false;
    // Calling the handler directly runs it at once, so the count can be checked without pumping
    // messages.
    button->onClick();
    EXPECT_EQ (opened.size(), 1u);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! button->getToggleState(); }, 1000));

    // Empty hooks: never on, a click does nothing.
    EditorPlugin other;
    // The first plug-in's editor is still open, so a second plug-in is needed to get a non-null
    // one.
    auto bare = createSidechainBar (createPluginEditor (other), {});
    auto* bareButton = sidechainButtonOf (*bare);
    bareButton->onClick();
    EXPECT_FALSE (bareButton->getToggleState());
}

TEST_F (WindowFixture, ClosingOnlyAsksTheOwner)
{
    auto window = std::make_unique<PluginWindow> (juce::String::fromUTF8 ("Vocal 1  \xc2\xb7  Comp"));
    // A SafePointer turns null when its component is deleted, so it shows whether the close
    // request destroyed the window.
    juce::Component::SafePointer<juce::Component> alive (window.get());
    int asks = 0;
    window->onClose = [&] { ++asks; };
    showEditor (*window, createPluginEditor (plugin), nullptr);

    // The window only runs onClose; it stays alive and visible until its owner deletes it.
    window->closeButtonPressed();
    EXPECT_EQ (asks, 1);
    EXPECT_NE (alive, nullptr);
    EXPECT_TRUE (window->isVisible());

    // Deleting the window deletes its editor, which the plug-in then no longer has.
    window.reset();
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);

    // With no onClose set, the close button must do nothing; getting past this call is the check.
    PluginWindow bare ("x");
    bare.closeButtonPressed();
}

TEST_F (WindowFixture, RealWindowsCentredAndSized)
{
    // The user area leaves out task bars and docks. Centres are compared to within 1 px, since
    // halving an odd size rounds.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // With the bar: 300 wide for a 200 px editor, not resizable, centred.
    PluginWindow withBar ("Kick  \xc2\xb7  Gate");
    // A non-null hooks pointer asks for the bar. The first hook always returns true, so the button
    // is lit in the picture below.
    SidechainHooks hooks { [] { return true; }, nullptr };
    showEditor (withBar, createPluginEditor (plugin), &hooks);
    EXPECT_TRUE (withBar.isOnDesktop());
    EXPECT_TRUE (withBar.isUsingNativeTitleBar());
    EXPECT_FALSE (withBar.isResizable());
    EXPECT_FALSE (withBar.isAlwaysOnTop());
    ASSERT_NE (withBar.getContentComponent(), nullptr);
    EXPECT_EQ (withBar.getContentComponent()->getWidth(), 300);
    EXPECT_EQ (withBar.getContentComponent()->getHeight(), 184);
    EXPECT_LE (std::abs (withBar.getBounds().getCentreX() - area.getCentreX()), 1);
    EXPECT_LE (std::abs (withBar.getBounds().getCentreY() - area.getCentreY()), 1);

    // The window follows an editor that resizes itself.
    auto* editor = dynamic_cast<SizedEditor*> (withBar.getContentComponent()->getChildComponent (1));
    ASSERT_NE (editor, nullptr);
    // The new height passes up through the bar: 260 + 34 = 294. A width of 420 is above the 300
    // minimum and is kept.
    editor->setSize (420, 260);
    EXPECT_EQ (withBar.getContentComponent()->getHeight(), 294);
    EXPECT_EQ (withBar.getHeight() - withBar.getContentComponent()->getHeight(),
               withBar.getBorderThickness().getTopAndBottom() + withBar.getContentComponentBorder().getTopAndBottom());
    EXPECT_EQ (withBar.getContentComponent()->getWidth(), 420);
    auto* content = withBar.getContentComponent();
    const auto shot = content->createComponentSnapshot (content->getLocalBounds());
    ui_test::keepShot (shot, "plugin-window-bar.png");
    // The bar's bottom line, and the lit SIDECHAIN button (its slot is keyed).
    EXPECT_LT (ui_test::distance (shot.getPixelAt (10, 33), theme::colour::header.overlaidWith (theme::colour::line)), 8);
    EXPECT_LT (ui_test::distance (shot.getPixelAt (10, 10), theme::colour::header), 8);
    // At 420 px wide the button starts at x = 310, so this samples x = 316, just inside its left
    // edge.
    EXPECT_LT (ui_test::distance (shot.getPixelAt (content->getWidth() - 104, 8), juce::Colour (0xff5aa2ff)), 40);
    withBar.clearContentComponent();

    // Without the bar the editor is the content; the window follows it and is
    // resizable exactly when the editor is.
    EditorPlugin other;
    PluginWindow plain ("Bass  \xc2\xb7  EQ");
    // Built directly because the stub's createEditor() only makes editors that are not resizable.
    showEditor (plain, std::make_unique<SizedEditor> (other, 500, 300, true), nullptr);
    EXPECT_TRUE (plain.isResizable());
    // A resizable window must still have no corner grip among its children.
    for (auto* child : plain.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);
    EXPECT_EQ (plain.getContentComponent()->getWidth(), 500);
    plain.getContentComponent()->setSize (520, 310);
    EXPECT_EQ (plain.getWidth() - 520, plain.getBorderThickness().getLeftAndRight() + plain.getContentComponentBorder().getLeftAndRight());

    PluginWindow fixed ("Bass  \xc2\xb7  Comp");
    EditorPlugin third;
    showEditor (fixed, std::make_unique<SizedEditor> (third, 200, 100, false), nullptr);
    EXPECT_FALSE (fixed.isResizable());
    testing_support::settleMessages (100);
}
} // namespace
