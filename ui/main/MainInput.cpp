#include "ui/main/MainInput.h"

#include "ui/main/TargetBar.h"

namespace cindral
{
int busMenuRequest (const juce::MouseEvent& event, const juce::Component& controller)
{
    // isPopupMenu is the platform's own test: the right button here, where
    // Ctrl is the command key and a Ctrl-click must not open a menu.
    if (! event.mods.isPopupMenu() || event.eventComponent == nullptr || event.eventComponent == &controller)
        return -1;
    return std::max (busOfTargetButton (*event.eventComponent), -1);
}

void followTopLevel (juce::Component& controller, juce::KeyListener& listener,
                     juce::Component::SafePointer<juce::Component>& host)
{
    auto* top = controller.getTopLevelComponent();
    if (host.getComponent() == top)
        return;
    if (auto* old = host.getComponent())
        old->removeKeyListener (&listener);
    host = top;
    if (top != &controller)
        top->addKeyListener (&listener);
}
} // namespace cindral
