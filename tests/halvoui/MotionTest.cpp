/*
 * Drives slider glides and the animator behind them, mostly with frame times passed in by hand, so
 * the results do not depend on real timing. The first shownProportion() call on a slider creates
 * its SliderMotion record; after that a notified value change starts a glide, and step() moves it
 * on. MotionSetting fixes the reduce-motion setting around each such test. An animator that is
 * asked to stop does so through a posted message, so those tests must run the message loop before
 * they see it end. The last test uses a real window and its display refresh.
 */
#include "halvoui/Animator.h"
#include "halvoui/ReduceMotion.h"
#include "halvoui/SliderMotion.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
/** Sets HALVO_REDUCE_MOTION for one test and puts the test run's value back. */
class MotionSetting
{
public:
    explicit MotionSetting (const char* value)
    {
        // Copied into a string at once, because the pointer from getenv may stop being valid when
        // set() changes the environment.
        if (const char* old = std::getenv ("HALVO_REDUCE_MOTION"))
            previous = old;
        set (value);
    }

    ~MotionSetting()
    {
        // A variable that was set but empty comes back as unset. The setting reads both the same
        // way, as no reduction.
        set (previous.empty() ? nullptr : previous.c_str());
    }

    static void set (const char* value)
    {
        if (value == nullptr)
            unsetenv ("HALVO_REDUCE_MOTION");
        else
            setenv ("HALVO_REDUCE_MOTION", value, 1);
        // The answer is cached for two seconds, so without this a test would still see the setting
        // of the one before it.
        halvoui::detail::forgetReduceMotion();
    }

private:
    std::string previous;
};

TEST (ReduceMotion, FollowsTheEnvironmentVariable)
{
    struct Case { const char* value; bool reduce; };
    // Unset, empty and exactly "0" leave motion on. "00" turns it off, so the text is compared and
    // not its numeric value.
    const Case cases[] { { "1", true }, { "yes", true }, { "0", false }, { "", false }, { nullptr, false }, { "00", true } };

    for (const auto& c : cases)
    {
        MotionSetting setting (c.value);
        // Streaming a null `const char*` is undefined behaviour, so the unset case needs a text of
        // its own.
        EXPECT_EQ (halvoui::reduceMotion(), c.reduce) << (c.value != nullptr ? c.value : "unset");
    }
}

TEST (ReduceMotion, IsReadAgainOnlyAfterTwoSeconds)
{
    MotionSetting setting ("1");
    using halvoui::detail::reduceMotionAt;

    EXPECT_TRUE (reduceMotionAt (100.0));
    // Calls setenv directly, because MotionSetting::set() would also drop the cached answer that
    // this test is about. The times are passed in, so nothing waits: read at 100.0, the answer
    // holds at 101.99 and is read again at exactly 102.0.
    setenv ("HALVO_REDUCE_MOTION", "0", 1);
    EXPECT_TRUE (reduceMotionAt (101.0)) << "cached";
    EXPECT_TRUE (reduceMotionAt (101.99)) << "cached";
    EXPECT_FALSE (reduceMotionAt (102.0)) << "seen within 2 s";
    halvoui::detail::forgetReduceMotion();
}

/** A slider on its own, off screen: frames are run by hand. */
struct Fader
{
    Fader()
    {
        slider.setRange (0.0, 1.0);
        slider.setValue (0.2, juce::dontSendNotification);
    }

    // Valid only after shownProportion() has been called for the slider, since find() gives null
    // before that.
    halvoui::SliderMotion& motion()
    {
        auto* m = halvoui::SliderMotion::find (slider);
        EXPECT_NE (m, nullptr);
        return *m;
    }

    juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
};

TEST (SliderMotion, FirstSightDrawsTheValueWithoutGlide)
{
    MotionSetting setting ("0");
    Fader fader;
    EXPECT_FLOAT_EQ (halvoui::shownProportion (fader.slider), 0.2f);
    EXPECT_FALSE (fader.motion().isMoving());
    EXPECT_FALSE (fader.motion().animator().isRunning());
}

TEST (SliderMotion, ValueSetByTheProgramGlidesAndSettlesOnTheTarget)
{
    MotionSetting setting ("0");
    Fader fader;
    // Called for its side effect: it creates the record at 0.2. Without it the slider would first
    // be seen after the change, and 0.8 would be drawn at once with no glide.
    halvoui::shownProportion (fader.slider);

    fader.slider.setValue (0.8, juce::sendNotificationSync);
    auto& motion = fader.motion();
    EXPECT_TRUE (motion.isMoving());
    EXPECT_TRUE (motion.animator().isRunning());
    EXPECT_FLOAT_EQ (halvoui::shownProportion (fader.slider), 0.2f) << "nothing drawn moves before a frame";

    // 30 ms is the time constant of the glide, so the part covered is 1 - 1/e = 0.632 and the
    // shown value is about 0.2 + 0.6 x 0.632 = 0.579.
    EXPECT_TRUE (motion.step (0.03));
    const float covered = (motion.shown() - 0.2f) / 0.6f;
    EXPECT_NEAR (covered, 1.0f - std::exp (-1.0f), 1.0e-5f) << "about 63 % after 30 ms";

    // Frames of 10 ms until it settles: it ends exactly on the target.
    int frames = 0;
    // About 0.22 is left here, and each 10 ms frame multiplies it by e^(-1/3), about 0.717. It
    // comes under 0.0014 within 16 frames, so the limit of 100 only stops a glide that never
    // settles.
    while (motion.step (0.01))
        ASSERT_LT (++frames, 100);
    EXPECT_FLOAT_EQ (motion.shown(), 0.8f);
    EXPECT_FALSE (motion.isMoving());
    EXPECT_FALSE (motion.step (0.01)) << "a settled glide asks for no more frames";
}

TEST (SliderMotion, GlideEndsWhenWithinTheSettleDistance)
{
    MotionSetting setting ("0");
    Fader fader;
    halvoui::shownProportion (fader.slider);
    fader.slider.setValue (0.202, juce::sendNotificationSync);
    auto& motion = fader.motion();
    ASSERT_TRUE (motion.isMoving());
    // 0.002 x e^(-1/3) is 0.00143, close enough to end the glide in its first step. The shown
    // value must then be the target itself, not the point reached.
    EXPECT_FALSE (motion.step (0.01)) << "0.0014 left after one 10 ms step";
    EXPECT_FLOAT_EQ (motion.shown(), (float) fader.slider.valueToProportionOfLength (0.202));
}

TEST (SliderMotion, StepsAreClampedToATenthOfASecond)
{
    MotionSetting setting ("0");
    struct Case { double dt; double expectedShare; };
    // A step of 5 s counts as 0.1 s and covers 1 - e^(-3.33) = 0.964 of the way, so a long pause
    // between frames does not finish the glide in one jump. Negative time counts as zero and must
    // not move the value backwards.
    const Case cases[] { { 5.0, 1.0 - std::exp (-0.1 / 0.03) }, { 0.1, 1.0 - std::exp (-0.1 / 0.03) },
                         { -1.0, 0.0 }, { 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        Fader fader;
        halvoui::shownProportion (fader.slider);
        fader.slider.setValue (1.0, juce::sendNotificationSync);
        auto& motion = fader.motion();
        motion.step (c.dt);
        EXPECT_NEAR ((motion.shown() - 0.2f) / 0.8f, c.expectedShare, 1.0e-5) << "dt " << c.dt;
    }
}

TEST (SliderMotion, ReducedMotionJumps)
{
    MotionSetting setting ("1");
    Fader fader;
    halvoui::shownProportion (fader.slider);
    fader.slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (halvoui::shownProportion (fader.slider), 0.9f);
    EXPECT_FALSE (fader.motion().isMoving());
}

TEST (SliderMotion, DragFollowsTheMouseThenProgramChangesGlideAgain)
{
    MotionSetting setting ("0");
    Fader fader;
    fader.slider.setBounds (0, 0, 40, 200);
    halvoui::shownProportion (fader.slider);
    auto& motion = fader.motion();

    const juce::Point<float> at { 20.0f, 100.0f };
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &fader.slider, &fader.slider, now, at, now, 1, true);
    // The handlers are called through the MouseListener interface, the way JUCE itself delivers
    // mouse events.
    juce::MouseListener& mouse = motion;

    fader.slider.setValue (0.5, juce::sendNotificationSync);
    ASSERT_TRUE (motion.isMoving());
    mouse.mouseDrag (event);
    EXPECT_FALSE (motion.isMoving());
    EXPECT_FLOAT_EQ (motion.shown(), 0.5f) << "a drag cuts a glide short";

    // The drag lasts until mouseUp, so these changes are taken over at once, although they are
    // sent just like the ones that glide.
    for (double v : { 0.55, 0.3, 0.95 })
    {
        fader.slider.setValue (v, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (halvoui::shownProportion (fader.slider), (float) v) << "follows the mouse exactly";
        EXPECT_FALSE (motion.isMoving());
    }

    mouse.mouseUp (event);
    fader.slider.setValue (0.1, juce::sendNotificationSync);
    EXPECT_TRUE (motion.isMoving());
    // The new glide starts from 0.95, the last value shown during the drag, so nothing jumps when
    // the mouse is released.
    EXPECT_FLOAT_EQ (halvoui::shownProportion (fader.slider), 0.95f);
}

TEST (SliderMotion, SliderDeletedWhileGlidingLeavesNothingBehind)
{
    MotionSetting setting ("0");

    // Two sliders in turn at one address, as the allocator may well give.
    alignas (juce::Slider) unsigned char place[sizeof (juce::Slider)];

    auto* first = new (place) juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    first->setRange (0.0, 1.0);
    halvoui::shownProportion (*first);
    first->setValue (0.9, juce::sendNotificationSync);
    auto* oldRecord = halvoui::SliderMotion::find (*first);
    ASSERT_NE (oldRecord, nullptr);
    ASSERT_TRUE (oldRecord->animator().isRunning());
    // The destructor is called by hand and leaves the storage in place, so the next slider is
    // certain to have the same address. oldRecord must not be used from here on.
    first->~Slider();

    auto* second = new (place) juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    second->setRange (0.0, 1.0);
    EXPECT_EQ (halvoui::SliderMotion::find (*second), nullptr) << "the dead record is not handed out";
    second->setValue (0.4, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (halvoui::shownProportion (*second), 0.4f) << "a fresh record, not the old glide";
    auto* newRecord = halvoui::SliderMotion::find (*second);
    ASSERT_NE (newRecord, nullptr);
    EXPECT_FALSE (newRecord->isMoving());

    // The removal the first slider posted must spare the new record.
    testing_support::settleMessages (30);
    EXPECT_EQ (halvoui::SliderMotion::find (*second), newRecord);

    second->setValue (0.7, juce::sendNotificationSync);
    EXPECT_TRUE (newRecord->isMoving()) << "the new record listens to the new slider";
    // Destroyed in the middle of a glide. The messages are then run while `place` still exists, so
    // that what the slider posted is handled within this test.
    second->~Slider();
    testing_support::settleMessages (30);
}

TEST (Animator, StopAskedByAFrameIsCancelledByStart)
{
    juce::Component owner;
    bool keep = false;
    int frames = 0;
    // `keep` stays false, so every frame asks for a stop. The first request is withdrawn by
    // start(), and the second is left to run and does end the animator.
    halvoui::Animator animator (owner, [&] (double) { ++frames; return keep; });

    animator.start();
    ASSERT_TRUE (animator.isRunning());
    animator.frameAt (halvoui::motionClockSeconds());
    EXPECT_EQ (frames, 1);
    EXPECT_TRUE (animator.isStopPending());
    EXPECT_TRUE (animator.isRunning()) << "never detached inside the frame";

    animator.start();
    EXPECT_FALSE (animator.isStopPending());
    testing_support::settleMessages (30);
    EXPECT_TRUE (animator.isRunning()) << "the posted stop found nothing to do";

    animator.frameAt (halvoui::motionClockSeconds());
    testing_support::pumpMessagesUntil ([&] { return ! animator.isRunning(); }, 1000);
    EXPECT_FALSE (animator.isRunning());
}

TEST (Animator, FramesGetTheTimeSinceThePreviousFrame)
{
    juce::Component owner;
    std::vector<double> steps;
    halvoui::Animator animator (owner, [&] (double dt) { steps.push_back (dt); return true; });
    animator.start();
    animator.frameAt (1000.0);
    animator.frameAt (1000.016);
    animator.frameAt (1000.05);
    // The first step is not checked, because it has no earlier frame to measure from. The others
    // are differences of the times passed in: 1000.05 - 1000.016 = 0.034.
    ASSERT_EQ (steps.size(), 3u);
    EXPECT_NEAR (steps[1], 0.016, 1.0e-9);
    EXPECT_NEAR (steps[2], 0.034, 1.0e-9);
}

TEST (Animator, StopPostedBeforeDestructionDoesNothingAfterIt)
{
    // A stop posted by an animator that is gone before it runs must not touch
    // that memory: here a second animator is built in the very same place
    // and waits for its own stop, so a stop acting on the address shows as
    // the second animator stopped before its own stop message ran.
    juce::Component owner;
    alignas (halvoui::Animator) unsigned char place[sizeof (halvoui::Animator)];

    auto* first = new (place) halvoui::Animator (owner, [] (double) { return false; });
    first->start();
    first->frameAt (halvoui::motionClockSeconds());
    ASSERT_TRUE (first->isStopPending());
    first->~Animator();

    bool runningBetween = false, probed = false;
    halvoui::Animator* second = nullptr;
    // Runs after the first animator's stop and before the second one's.
    juce::MessageManager::callAsync ([&] { runningBetween = second->isRunning(); probed = true; });

    // No messages have run since the first animator asked to stop, so the queue holds its stop,
    // then the probe, and soon the second animator's stop. The probe holds `second` by reference,
    // so the pointer only has to be set before messages are pumped.
    second = new (place) halvoui::Animator (owner, [] (double) { return false; });
    second->start();
    second->frameAt (halvoui::motionClockSeconds());
    ASSERT_TRUE (second->isStopPending());

    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return probed && ! second->isRunning(); }, 5000));
    EXPECT_TRUE (probed);
    EXPECT_TRUE (runningBetween) << "the gone animator's stop stopped what now lives in its place";
    EXPECT_FALSE (second->isRunning()) << "its own stop still ends it";
    second->~Animator();
}
} // namespace

namespace
{
TEST (SliderMotion, GlideRunsOnTheDisplayRefreshOfAWindowOnScreen)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    MotionSetting setting ("0");
    juce::Component window;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    window.setBounds (0, 0, 60, 220);
    slider.setBounds (10, 10, 40, 200);
    window.addAndMakeVisible (slider);
    // Puts the window on the desktop, so that frames can come from the refresh of a real display
    // instead of from step() calls.
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    halvoui::shownProportion (slider);
    slider.setValue (1.0, juce::sendNotificationSync);
    auto* motion = halvoui::SliderMotion::find (slider);
    ASSERT_NE (motion, nullptr);
    ASSERT_TRUE (motion->isMoving());

    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! motion->isMoving(); }, 3000));
    EXPECT_FLOAT_EQ (motion->shown(), 1.0f);
    // A second wait is needed because the animator stops through a posted message and can still be
    // running just after the glide has settled.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! motion->animator().isRunning(); }, 3000))
        << "frames stop once settled";
    window.removeFromDesktop();
}
} // namespace
