// The phone remote's mix actions and the window that switches it on and off.

#include "ui/main/MainComponent.h"

namespace cindral
{
juce::var MainComponent::performMixAction (const juce::var&)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", false);
    object->setProperty ("message", "That isn't available from the phone yet.");
    return juce::var (object);
}

void MainComponent::showRemotePanel()
{
}
} // namespace cindral
