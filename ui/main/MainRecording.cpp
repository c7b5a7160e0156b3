// The window's recording operations, carried out by its RecordingControl,
// and what that part needs of the window.

#include "ui/main/MainComponent.h"

namespace cindral
{
// Each recording command of the window is passed straight to recordingControl, which does the work
// and holds the folders and pending takes. Traffic the other way uses the methods further down:
// they spread state, reports, levels and arming changes over the top bar, the summary and the
// strips, and hand over the session file from sessionControl.
void MainComponent::startRecording (bool multitrack) { recordingControl.start (multitrack); }
void MainComponent::askToStopRecording() { recordingControl.askToStop(); }
void MainComponent::stopRecordingNow() { recordingControl.stopNow(); }
void MainComponent::showRecordMenu() { recordingControl.showIdleMenu(); }
void MainComponent::showRecordingMenu() { recordingControl.showRunningMenu(); }
void MainComponent::chooseRecordingsFolder() { recordingControl.chooseFolder(); }
void MainComponent::saveRecordingAs() { recordingControl.saveAs(); }
void MainComponent::finishInterruptedRecordings() { recordingControl.finishInterrupted(); }
void MainComponent::addPendingRecording (const juce::File& folder) { recordingControl.addPending (folder); }
juce::File MainComponent::recordingsFolder() const { return recordingControl.folder(); }
juce::File MainComponent::defaultRecordingsFolder() const { return recordingControl.defaultFolder(); }
void MainComponent::updateRecordingStatus() { recordingControl.updateStatus(); }

//==============================================================================
// What recording control needs of the window

void MainComponent::showRecordingState (bool recording, const juce::String& label, bool finishing, const juce::String& trouble)
{
    topBar.setRecording (recording, label, finishing, trouble);
}

void MainComponent::showTakeReport (const juce::String& title, const juce::String& text, std::function<void()> showFiles)
{
    recordingSummary.show (title, text, std::move (showFiles));
}

void MainComponent::showRecordLevels (const std::vector<RecordingControl::RecordLevel>& levels)
{
    // Strips and levels are paired by position, and the loop stops at the shorter list: with 8
    // strips and 6 levels, strips 0 to 5 are updated and the last two keep what they showed.
    for (int i = 0; i < strips.size() && i < (int) levels.size(); ++i)
        strips[i]->showRecordLevel (levels[(size_t) i].peak, levels[(size_t) i].clipped);
}

void MainComponent::recordArmingChanged()
{
    // Every strip's meter is updated because the call doesn't say which channel's arming changed.
    for (auto* strip : strips)
        strip->updateMeter();
}

juce::File MainComponent::takeSessionFile() const
{
    return sessionControl.file();
}
} // namespace cindral
