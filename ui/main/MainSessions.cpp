// The window's session operations, carried out by its SessionControl, and
// what that part needs of the window.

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

//==============================================================================
// What the session part needs of the window

void MainComponent::closeEditorsBeforeReplacing() { ownedWindows.closeAll(); }

void MainComponent::followNewMix()
{
    applyRoutingModeQuietly();
    rebuildStrips();
    refreshAll();
}

void MainComponent::followOpenedMix()
{
    // The session brings its own routing: no routing by mode is owed any more.
    deviceRouting.setQuietRoutingWaits (false);
    rebuildStrips();
    refreshAll();
}


void MainComponent::offerChannelUndo (const juce::String& title, const juce::String& detail, std::function<void()> undo,
                                      int seconds)
{
    // An offer for as long as its notice's time: one that waited behind
    // another notice past that time comes back without it.
    banner.show (RouteBanner::green, title, detail, { { "Undo", std::move (undo), [] { return true; } } }, seconds);
}

bool MainComponent::bannerOffersChannelUndo (const juce::String& title) const
{
    return banner.isVisible() && banner.getTitle() == title && banner.getNumActionButtons() == 1;
}

// Hides it as its own time-out does.
void MainComponent::hideChannelUndoBanner() { banner.timerCallback(); }
} // namespace cindral
