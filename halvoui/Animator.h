#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace halvoui
{
/** A per-frame callback driven by the display refresh of one component. The
    callback gets the seconds since the previous frame and returns true to
    keep running; returning false detaches the animator soon after (never from
    inside the display callback itself). */
class Animator
{
public:
    Animator (juce::Component& owner, std::function<bool (double)> onFrame);
    ~Animator();

    /** Starts frames, or cancels a stop a frame asked for when already running. */
    void start();

    /** Detaches at once: no more frames. */
    void stop();

    bool isRunning() const { return attachment != nullptr; }
    bool isStopPending() const { return stopPending; }

    /** One frame at clock time `nowSeconds` (see motionClockSeconds); the
        display refresh calls it, tests call it with times of their own. */
    void frameAt (double nowSeconds);

private:
    juce::Component& owner;
    std::function<bool (double)> onFrame;
    std::unique_ptr<juce::VBlankAttachment> attachment;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    double previousFrame = 0.0;
    bool stopPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
} // namespace halvoui
