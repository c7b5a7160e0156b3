#include "halvoui/Animator.h"

#include "halvoui/ReduceMotion.h"

namespace halvoui
{
Animator::Animator (juce::Component& ownerIn, std::function<bool (double)> onFrameIn)
    : owner (ownerIn), onFrame (std::move (onFrameIn))
{
}

Animator::~Animator()
{
    attachment.reset();
    alive.reset();
    onFrame = nullptr;
}

void Animator::start()
{
    if (attachment != nullptr)
    {
        stopPending = false;
        return;
    }

    previousFrame = motionClockSeconds();
    stopPending = false;
    attachment = std::make_unique<juce::VBlankAttachment> (&owner, [this] { frameAt (motionClockSeconds()); });
}

void Animator::stop()
{
    attachment.reset();
    stopPending = false;
}

void Animator::frameAt (double nowSeconds)
{
    const double dt = nowSeconds - previousFrame;
    previousFrame = nowSeconds;

    const bool keep = onFrame != nullptr && onFrame (dt);
    if (keep || stopPending)
        return;

    stopPending = true;

    // The attachment cannot be deleted from inside its own callback: detach on
    // the next message, unless start() cancelled the stop meanwhile or the
    // animator is gone.
    std::weak_ptr<bool> token = alive;
    juce::MessageManager::callAsync ([token, this] {
        if (token.lock() == nullptr || ! stopPending)
            return;
        attachment.reset();
        stopPending = false;
    });
}
} // namespace halvoui
