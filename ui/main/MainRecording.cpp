// The window's recording operations, carried out by its RecordingControl.

#include "ui/main/MainComponent.h"

namespace cindral
{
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
} // namespace cindral
