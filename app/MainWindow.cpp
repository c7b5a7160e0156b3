#include "app/MainWindow.h"

namespace cindral
{
MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, juce::Colours::black, DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new juce::Component(), false);
    setResizable (true, true);
    centreWithSize (1280, 800);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
} // namespace cindral
