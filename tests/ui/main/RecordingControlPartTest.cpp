// Recording control on its own, over a real engine and a stand-in window:
// what the window-driven tests cannot reach, since there the recorded
// screen goes with the window.

#include "ControllerFixture.h"
#include "RecordedEffects.h"

#include "ui/RouteBanner.h"
#include "ui/main/RecordMenus.h"
#include "ui/main/RecordingControl.h"

namespace main_test
{
namespace
{
    /** The window as recording sees it, with the screen kept by the test. */
    class StandInWindow final : public cindral::RecordingControl::Window
    {
    public:
        explicit StandInWindow (RecordedEffects& fx) : fx (fx) {}

        cindral::WindowEffects& windowEffects() override { return fx; }
        cindral::RouteBanner& recordingBanner() override { return banner; }
        void showRecordingState (bool recording, const juce::String&, bool, const juce::String&) override { shownRecording = recording; }
        juce::Component& recordButton() override { return rec; }
        void showTakeReport (const juce::String&, const juce::String&, std::function<void()>) override {}
        void hideTakeReport() override {}
        std::vector<int> recordStripChannels() const override { return {}; }
        void showRecordLevels (const std::vector<cindral::RecordingControl::RecordLevel>&) override {}
        void recordArmingChanged() override {}
        juce::File takeSessionFile() const override { return {}; }
        bool recordingDeviceLost() const override { return false; }

        RecordedEffects& fx;
        cindral::RouteBanner banner;
        juce::Component rec;
        bool shownRecording = true;
    };
} // namespace

using RecordingControlPart = ControllerFixture;

// A question, a menu or a file chooser can be answered after the window
// that asked has closed (the screen's own windows outlive it): the answer
// must reach nothing of the window, nor stop the take, nor touch the settings.
TEST_F (RecordingControlPart, AnswersArrivingAfterThePartIsGoneChangeNothing)
{
    for (const bool partGone : { false, true })
    {
        SCOPED_TRACE (partGone ? "the part is gone" : "the part lives");
        const auto chosenFolder = folder.getChildFile (partGone ? "chosen-gone" : "chosen-alive");
        ASSERT_TRUE (chosenFolder.createDirectory());
        settings->setValue ("recordingsFolder", folder.getFullPathName());
        const auto take = folder.getChildFile (partGone ? "take-gone" : "take-alive");
        ASSERT_TRUE (take.createDirectory());
        cindral::RecordSourceList sources (8);
        sources.addMainMix();
        std::string error;
        ASSERT_TRUE (engine->recording.start (take.getFullPathName().toStdString(), 48000.0, "Test", sources.sources(), error)) << error;

        RecordedEffects fx;
        StandInWindow window (fx);
        auto part = std::make_unique<cindral::RecordingControl> (window, *engine, settings.get());
        part->askToStop();
        part->showIdleMenu();
        part->chooseFolder();
        ASSERT_EQ (fx.questions.size(), 1u);
        ASSERT_EQ (fx.menus.size(), 1u);
        ASSERT_EQ (fx.files.size(), 1u);
        if (partGone)
            part.reset();

        fx.answer (0);   // "Stop recording"
        EXPECT_EQ (engine->recording.isTakeRunning(), partGone);
        EXPECT_EQ (window.shownRecording, partGone) << "REC shows the take stopped only when the part stopped it";

        fx.files.back().chosen (chosenFolder);
        EXPECT_EQ (settings->getValue ("recordingsFolder"), partGone ? folder.getFullPathName() : chosenFolder.getFullPathName());
        EXPECT_EQ (window.banner.getTitle().isEmpty(), partGone);

        fx.choose (cindral::recmenu::backToDefault);
        EXPECT_EQ (settings->containsKey ("recordingsFolder"), partGone);

        if (engine->recording.isTakeRunning())
            engine->recording.stop();
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! engine->recording.isStillFinishing(); }, 20000));
    }
}
} // namespace main_test
