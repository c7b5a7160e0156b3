// The aux bus menu, renaming a bus and adding a new mix.

#include "ui/main/MainComponent.h"

namespace cindral
{
void MainComponent::showBusMenu (int, juce::Component&) {}
void MainComponent::renameBus (int) {}
void MainComponent::showAddBusMenu (juce::Component&) {}
} // namespace cindral
