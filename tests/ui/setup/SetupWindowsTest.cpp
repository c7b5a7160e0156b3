// The set-up views in real windows (run under xvfb), and what they draw.

#include "tests/common/TestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/main/RecordedEffects.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/main/WindowEffects.h"
#include "ui/setup/SetupWindows.h"

using namespace cindral;

namespace
{
// Checks the set-up views at three levels: in real windows, as images drawn without a window, and
// through recorded effects that note each window request and its closing. The fixture gives each
// test eight inputs, eight outputs and six channels, and makes its own look and feel the default
// while the test runs. Closing is followed from the view outwards: a button or onClose ends the
// view's own window, and the tests then check that the right window, and no other, has gone.
class WindowFixture : public setup_test::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        setup_test::openInterface (engine, 8, 8);
        engine.setChannelCount (6);
    }
    // The look is a member and dies with the fixture, so JUCE must let go of it first; null brings
    // back JUCE's own default.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    static void settle (int ms = 50) { testing_support::settleMessages (ms); }

    /** Keeps a render when PONDERA_SNAPSHOTS names a folder, for a person to look at. */
    static void keep (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("PONDERA_SNAPSHOTS", {});
        if (folder.isEmpty())
            return;
        juce::File file (juce::File (folder).getChildFile (name + ".png"));
        // A JUCE file output stream appends to an existing file, so without this a second run
        // would write its image behind the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    CindralLookAndFeel look;
};
} // namespace

TEST_F (WindowFixture, EachViewOpensInItsOwnWindowAndDoneClosesIt)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (xvfb-run)";

    mixer_test::RecordingActions actions (engine);
    const auto screen = makeScreenEffects();
    // A SafePointer turns null when its component is deleted, which lets the end of the test see
    // that the views are really gone.
    juce::Component::SafePointer<AudioIOPanel> audio;
    bool opened = false;
    setupwindows::showAudioIO (*screen, engine, 0, nullptr, audio, opened);
    EXPECT_TRUE (opened);
    auto* first = audio.getComponent();
    // The view is already open, so this call must return the same panel and only change its tab;
    // the tab is checked further down.
    setupwindows::showAudioIO (*screen, engine, 1, nullptr, audio, opened);
    EXPECT_FALSE (opened) << "asking again switches the open window";
    EXPECT_EQ (audio.getComponent(), first);
    juce::Component::SafePointer<RoutingPanel> routing (&setupwindows::showRouting (*screen, engine, actions, nullptr));
    juce::Component::SafePointer<QuickSetupWizard> wizard (&setupwindows::showQuickSetup (*screen, engine, nullptr));
    settle();

    struct Open { juce::Component* view; const char* title; bool resizable; };
    for (const auto& o : { Open { audio, "Audio I/O setup", true }, Open { routing, "Routing", true },
                           Open { wizard, "Quick setup", false } })
    {
        ASSERT_NE (o.view, nullptr) << o.title;
        // Looks up through the parents, so the check holds however deep the view sits in its
        // window.
        auto* window = o.view->findParentComponentOfClass<juce::DialogWindow>();
        ASSERT_NE (window, nullptr) << o.title;
        EXPECT_EQ (window->getName(), o.title);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->isResizable(), o.resizable) << o.title;
    }
    auto* audioWindow = audio->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (audioWindow->getConstrainer(), nullptr);
    EXPECT_EQ (audioWindow->getConstrainer()->getMinimumWidth(), 860);
    EXPECT_EQ (audioWindow->getConstrainer()->getMaximumHeight(), 1600);
    EXPECT_EQ (audio->getTab(), 1);

    audio->doneButton().triggerClick();
    routing->doneButton().triggerClick();
    wizard->skipButton().triggerClick();
    // triggerClick only posts the click, so nothing has closed yet. The message loop runs until
    // all three views are deleted, or for three seconds at most; the checks below then name the
    // one that stayed.
    setup_test::runUntil ([&] { return audio == nullptr && routing == nullptr && wizard == nullptr; });
    EXPECT_EQ (audio.getComponent(), nullptr) << "Done closed the window and the view with it";
    EXPECT_EQ (routing.getComponent(), nullptr);
    EXPECT_EQ (wizard.getComponent(), nullptr);
}

TEST_F (WindowFixture, RendersShowPatchesWarningsAndTheCurrentStep)
{
    engine.channels[0]->name = "Kick";
    engine.channels[0]->noInput = true;
    engine.channels[1]->directOut = 2;
    engine.addAuxBus ("Wedge 1", false, true);

    AudioIOPanel audio (engine, 0);
    audio.setSize (1100, 680);
    auto image = audio.createComponentSnapshot (audio.getLocalBounds());
    keep (image, "audio-io-inputs");
    // Channel 2 (row 1) hears its own input 2: a lit brass box in column 1.
    const auto grid = audio.viewport().getBounds().getPosition();
    // Cells step 34 px across and 26 px down. Column 1 and row 1 therefore start at (34, 26) from
    // the grid's corner, and 6 and 12 px more reach into the box.
    EXPECT_EQ (image.getPixelAt (grid.x + 34 + 6, grid.y + 26 + 12), theme::colour::brass);
    // Kick hears nothing: its NONE pill is drawn at 284 + 6 on the row-label pane.
    EXPECT_NE (image.getPixelAt (12 + 284 + 8, 88 + 6), theme::colour::panel);

    audio.showTab (1);
    // A snapshot is a copy of what was drawn, so the new tab needs a new one.
    image = audio.createComponentSnapshot (audio.getLocalBounds());
    keep (image, "audio-io-outputs");
    const auto outGrid = audio.viewport().getBounds().getPosition();
    EXPECT_EQ (outGrid.x, 12 + 384);
    // Direct out 2 is column 2, so the sample lies 2 * 34 + 6 = 74 px into the grid, still in the
    // row of channel 1.
    EXPECT_EQ (image.getPixelAt (outGrid.x + 2 * 34 + 6, outGrid.y + 26 + 12), theme::colour::brass) << "channel 2 out of output 3";

    mixer_test::RecordingActions actions (engine);
    RoutingPanel routing (engine, actions);
    keep (routing.createComponentSnapshot (routing.getLocalBounds()), "routing");

    QuickSetupWizard wizard (engine);
    image = wizard.createComponentSnapshot (wizard.getLocalBounds());
    keep (image, "quick-setup-0");
    EXPECT_EQ (image.getPixelAt (28 + 9, 22 + 10 - 6), theme::colour::brass) << "the current step's circle";
    // The remaining pages are drawn without checking a pixel; page 1 after page 2 also covers
    // stepping back.
    wizard.showPage (2);
    keep (wizard.createComponentSnapshot (wizard.getLocalBounds()), "quick-setup-2");
    wizard.showPage (1);
    keep (wizard.createComponentSnapshot (wizard.getLocalBounds()), "quick-setup-1");
}

TEST_F (WindowFixture, EachViewsDoneClosesItsOwnWindowAsTheWindowsEffectsSeeIt)
{
    // Stands in for the real screen effects, so this test does not ask for a display.
    main_test::RecordedEffects effects;
    mixer_test::RecordingActions actions (engine);
    juce::Component::SafePointer<AudioIOPanel> audio;
    bool opened = false;
    struct Case
    {
        const char* title;
        // The inner function is returned by value, so the test holds its own copy of onClose and
        // does not depend on the view to keep it.
        std::function<std::function<void()>()> open;   // opens the view, gives its onClose
        bool resizable;
    };
    const Case cases[] = {
        { "Quick setup", [&] { return setupwindows::showQuickSetup (effects, engine, nullptr).onClose; }, false },
        { "Audio I/O setup", [&] { return setupwindows::showAudioIO (effects, engine, 1, nullptr, audio, opened).onClose; }, true },
        { "Routing", [&] { return setupwindows::showRouting (effects, engine, actions, nullptr).onClose; }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto before = effects.windows.size();
        const auto done = c.open();
        ASSERT_EQ (effects.windows.size(), before + 1);
        const auto& window = effects.windows.back();
        EXPECT_EQ (window.request.title, c.title);
        EXPECT_EQ (window.request.resizable, c.resizable);
        ASSERT_TRUE (done);
        EXPECT_TRUE (window.followed->isOpen());
        done();
        EXPECT_FALSE (window.followed->isOpen());
        // Exactly one call each: a 0 would mean that a window never closed, a 2 that a later view
        // closed someone else's. On the third pass this looks at the first two windows.
        for (std::size_t w = 0; w < before; ++w)
            EXPECT_EQ (effects.windows[w].followed->closeCalls, 1) << "the others were closed once, each by its own view";
    }
}
