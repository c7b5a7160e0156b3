// The four top menus and the one dispatcher behind them.

#include "ui/main/MainComponent.h"

#include "ui/main/MenuCommands.h"

namespace cindral
{
void MainComponent::fillMenu (int, juce::PopupMenu&) {}
void MainComponent::runMenuCommand (int) {}
void MainComponent::showLockedMenu (juce::Component&) {}
void MainComponent::closeLearnSoon() {}
} // namespace cindral
