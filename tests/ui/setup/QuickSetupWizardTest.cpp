// The wizard's pages, controls and callbacks on a real engine and test interface.

#include "tests/common/TestSupport.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/setup/QuickSetupWizard.h"

using namespace cindral;
namespace
{
// An empty fixture that groups the wizard's tests; each test makes its own wizard, after opening
// an interface where the first page should already know one.
class WizardView : public setup_test::Fixture
{
};
} // namespace

TEST_F (WizardView, SkipSetupOnlyCallsOnClose)
{
    setup_test::openInterface (engine, 8, 8);
    engine.channels[0]->name = "Mine";
    QuickSetupWizard wizard (engine);
    wizard.skipButton().triggerClick();   // nothing set: nothing happens
    // triggerClick posts a message instead of clicking at once. The queue has to run before the
    // callbacks are set, or this first click would be counted by onClose as well.
    testing_support::settleMessages (20);

    int closed = 0, built = 0;
    wizard.onClose = [&] { ++closed; };
    wizard.onBuilt = [&] (juce::StringArray) { ++built; };
    wizard.skipButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (built, 0);
    EXPECT_EQ (engine.channels[0]->name, "Mine") << "skipping builds nothing";
}

TEST_F (WizardView, PagesMoveByTheButtonsAndKeepTheirValues)
{
    // Six outputs give the third page three pairs to offer.
    setup_test::openInterface (engine, 8, 6);
    QuickSetupWizard wizard (engine);
    EXPECT_EQ (wizard.getWidth(), 720);
    EXPECT_EQ (wizard.getHeight(), 600);
    EXPECT_EQ (wizard.getPage(), 0);
    EXPECT_TRUE (wizard.deviceSelector().isVisible());
    EXPECT_FALSE (wizard.backButton().isEnabled());
    EXPECT_TRUE ((bool) wizard.nextButton().getProperties()[CindralLookAndFeel::primaryButton]);
    EXPECT_EQ (wizard.channelCountBox().getItemText (0), "Match my interface (8)");
    // Box ids are one above the count, as the rules expect, so 129 stands for 128 channels.
    EXPECT_EQ (wizard.channelCountBox().getItemId (8), 129);

    wizard.nextButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (wizard.getPage(), 1);
    EXPECT_FALSE (wizard.deviceSelector().isVisible());
    EXPECT_TRUE (wizard.channelList().isVisible());
    EXPECT_EQ (wizard.channelList().getText(), setup::getTemplates (8)[0].names) << "the first template to start from";
    // The notification is needed: the summary is worked out again when the editor reports a
    // change, and that report arrives through the message queue.
    wizard.channelList().setText ("Kick\nSnare", juce::sendNotification);
    testing_support::settleMessages (20);
    EXPECT_TRUE (wizard.getSummary().startsWith ("2 channels using 2 inputs"));

    wizard.nextButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (wizard.getPage(), 2);
    EXPECT_EQ (wizard.nextButton().getButtonText(), "Build my mix");
    EXPECT_EQ (wizard.mainOutputBox().getNumItems(), 3);
    EXPECT_EQ (wizard.mainOutputBox().getItemText (2), "Outputs 5-6");
    // The id is the pair's left output counted from one, which makePlan turns into 4 counted from
    // zero.
    EXPECT_EQ (wizard.mainOutputBox().getItemId (2), 5);
    // Not the first pair, so the check at the end can tell a kept choice from a reset one.
    wizard.mainOutputBox().setSelectedId (3);

    // Both clicks are queued before the messages run, and each one takes a page off: 2 to 1 to 0.
    wizard.backButton().triggerClick();
    wizard.backButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (wizard.getPage(), 0);
    EXPECT_EQ (wizard.nextButton().getButtonText(), "Next");
    // A page number past the end is held to the last page, 2.
    wizard.showPage (9);
    EXPECT_EQ (wizard.getPage(), 2);
    EXPECT_EQ (wizard.mainOutputBox().getSelectedId(), 3) << "the main pair survives a trip back";
    EXPECT_EQ (wizard.channelList().getText(), "Kick\nSnare");
}

TEST_F (WizardView, TemplatesFillTheListAndTheMixCounts)
{
    setup_test::openInterface (engine, 8, 8);
    QuickSetupWizard wizard (engine);
    // Asked for with the same argument as the interface's input count, so the entries compare one
    // to one with the wizard's buttons.
    const auto templates = setup::getTemplates (8);
    ASSERT_EQ (wizard.templateButtons().size(), templates.size());

    wizard.templateButtons()[1]->triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (wizard.channelList().getText(), templates[1].names);
    // A count of zero has id 1, because a box keeps id 0 for no selection; hence the one added to
    // each count.
    EXPECT_EQ (wizard.wedgesBox().getSelectedId(), templates[1].wedges + 1);
    EXPECT_EQ (wizard.inEarsBox().getSelectedId(), templates[1].inEars + 1);
    EXPECT_EQ (wizard.livestreamToggle().getToggleState(), templates[1].streamMix);
    EXPECT_TRUE (wizard.templateButtons()[1]->getToggleState());
    // Choosing a template lights its own button and leaves the first one off.
    EXPECT_FALSE (wizard.templateButtons()[0]->getToggleState());

    // The blank template is sized by the channel count the box shows.
    wizard.channelCountBox().setSelectedId (17);
    // The blank template is the last one. Id 17 stands for 16 channels, so it writes 16 lines even
    // though the interface has 8 inputs.
    wizard.chooseTemplate (templates.size() - 1);
    EXPECT_EQ (juce::StringArray::fromLines (wizard.channelList().getText()).size(), 16);

    // An index past the end acts as a reset: the list is emptied, the wedges go back to none (id
    // 1) and no button stays lit.
    wizard.chooseTemplate (99);
    EXPECT_EQ (wizard.channelList().getText(), "");
    EXPECT_EQ (wizard.wedgesBox().getSelectedId(), 1);
    for (auto* b : wizard.templateButtons())
        EXPECT_FALSE (b->getToggleState());
}

TEST_F (WizardView, BuildingReportsNotesThenCloses)
{
    setup_test::openInterface (engine, 4, 1);
    QuickSetupWizard wizard (engine);
    // Both callbacks write to one list, so it records their order as well as how often each ran.
    std::vector<juce::String> calls;
    juce::StringArray notes;
    wizard.onBuilt = [&] (juce::StringArray n) { calls.push_back ("built"); notes = n; };
    wizard.onClose = [&] { calls.push_back ("close"); };
    // With four channels, Vox takes 0, Keys takes 1 and 2 and Bass takes 3, so Drums is the first
    // line left out.
    wizard.channelList().setText ("Vox\nKeys (stereo)\nBass\nDrums", juce::sendNotification);
    testing_support::settleMessages (20);
    // On the last page the next button builds, so the test can jump straight there; the text set
    // earlier is kept.
    wizard.showPage (2);
    EXPECT_EQ (wizard.mainOutputBox().getNumItems(), 0) << "one output makes no pair";
    wizard.nextButton().triggerClick();
    testing_support::settleMessages (20);

    EXPECT_EQ (calls, (std::vector<juce::String> { "built", "close" }));
    // With no pair to pick the box has no selection, and the main mix still goes to the first
    // pair, 0 and 1.
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    EXPECT_EQ (engine.channels[3]->name, "Bass");
    ASSERT_FALSE (notes.isEmpty());
    EXPECT_TRUE (notes[0].startsWith ("\"Drums\" and the channels after it didn't fit")) << notes[0];
    EXPECT_EQ (wizard.getPage(), 2) << "a build does not move the page";
}

TEST_F (WizardView, DeviceLineFollowsTheInterfaceAndRepaintsOnlyOnChange)
{
    QuickSetupWizard wizard (engine);
    // Polling by hand gives the result at once, without waiting for the timer.
    wizard.pollDevice();
    EXPECT_EQ (wizard.getDeviceText(), "No interface open yet.");

    setup_test::openInterface (engine, 2, 2, "Desk A", 48000.0, 128);
    wizard.pollDevice();
    EXPECT_TRUE (wizard.getDeviceText().startsWith ("Desk A")) << wizard.getDeviceText();
    // Read after the poll that noticed Desk A, so that poll's own repaint isn't counted against
    // the next two.
    const int repaints = wizard.repaintRequests;
    wizard.pollDevice();
    wizard.pollDevice();
    EXPECT_EQ (wizard.repaintRequests, repaints) << "the same text asks for no repaint";

    setup_test::openInterface (engine, 2, 2, "Desk B", 96000.0, 64);
    // No poll by hand this time: only the timer can bring the new text, and one second leaves room
    // for several of its periods.
    EXPECT_TRUE (setup_test::runUntil ([&] { return wizard.getDeviceText().startsWith ("Desk B"); }, 1000))
        << "the 250 ms timer picks up the new device";
    // 64 / 96000 s = 0.67 ms, rounded to 0.7.
    EXPECT_TRUE (wizard.getDeviceText().contains ("96.0 kHz, 64 samples (0.7 ms per buffer)")) << wizard.getDeviceText();
}
