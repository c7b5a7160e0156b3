// What a channel or a bus hears and where it goes out, chosen from menus at
// the strips' buttons and in the Main L/R section.

#include "ui/main/MainComponent.h"

namespace cindral
{
void MainComponent::showChannelInputs (int, juce::Component&) {}
void MainComponent::showChannelOutputs (int, juce::Component&) {}
void MainComponent::showBusInputs (int, juce::Component&) {}
void MainComponent::showBusOutputs (int, juce::Component&) {}
void MainComponent::showMainBusMenu (juce::Component&) {}
} // namespace cindral
