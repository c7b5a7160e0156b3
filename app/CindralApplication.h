#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class MainWindow;
namespace sandbox { class SandboxWorker; }

/** The application object: starts up, owns the main window and shuts down. */
class CindralApplication : public juce::JUCEApplication,
                           private juce::Timer
{
public:
    CindralApplication();
    ~CindralApplication() override;

    const juce::String getApplicationName() override { return "Pondera"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

private:
    void timerCallback() override;

    bool startSandboxChild (const juce::String& commandLine);

    std::unique_ptr<sandbox::SandboxWorker> sandboxWorker;
    std::unique_ptr<MainWindow> mainWindow;
};
} // namespace cindral
