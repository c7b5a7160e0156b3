// The window's session operations, carried out by its SessionControl.

#include "ui/main/MainComponent.h"

namespace cindral
{
void MainComponent::saveSession (bool asNewFile) { sessionControl.save (asNewFile); }
void MainComponent::newSession (std::function<void()> done) { sessionControl.newSession (std::move (done)); }
void MainComponent::openSession (std::function<void()> done) { sessionControl.open (std::move (done)); }
bool MainComponent::loadSessionFile (const juce::File& file) { return sessionControl.load (file); }
juce::StringArray MainComponent::recentSessions (juce::PropertiesFile& settings) { return SessionControl::recent (settings); }
void MainComponent::rememberSession (const juce::File& file) { sessionControl.remember (file); }
void MainComponent::autosave() { sessionControl.autosave(); }

void MainComponent::channelsChanged (const juce::String& title, const juce::String& detail, const juce::ValueTree& before)
{
    sessionControl.channelsChanged (title, detail, before);
}
} // namespace cindral
