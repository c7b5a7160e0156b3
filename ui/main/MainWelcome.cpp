// The window's start page operations, carried out by its StartPageControl,
// and what that part needs of the window.

#include "ui/main/MainComponent.h"

namespace cindral
{
juce::String MainComponent::welcomeName() const { return startPageControl.welcomeName(); }
void MainComponent::refreshWelcome() { startPageControl.refresh(); }
void MainComponent::refreshWelcomeAudio() { startPageControl.refreshAudio(); }
void MainComponent::askUserName() { startPageControl.askUserName(); }
bool MainComponent::closeSessionToHome() { return startPageControl.closeSessionToHome(); }

//==============================================================================
// What the start page part needs of the window

void MainComponent::askForUnlockPin() { askToUnlock(); }
juce::StringArray MainComponent::audioDeviceKeys() const { return listDeviceKeys(); }
void MainComponent::openDeviceChannels (int& inputs, int& outputs) const { currentDeviceSize (inputs, outputs); }
} // namespace cindral
