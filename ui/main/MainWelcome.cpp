// The window's start page operations, carried out by its StartPageControl.

#include "ui/main/MainComponent.h"

namespace cindral
{
juce::String MainComponent::welcomeName() const { return startPageControl.welcomeName(); }
void MainComponent::refreshWelcome() { startPageControl.refresh(); }
void MainComponent::refreshWelcomeAudio() { startPageControl.refreshAudio(); }
void MainComponent::askUserName() { startPageControl.askUserName(); }
bool MainComponent::closeSessionToHome() { return startPageControl.closeSessionToHome(); }
} // namespace cindral
