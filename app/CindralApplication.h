#pragma once

#include "app/core/CommandLine.h"
#include "app/core/RunningMarker.h"
#include "app/core/StartBoxes.h"
#include "ui/privacy/Prompter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace platform
{
class DeviceWatch;
}

namespace cindral
{
class AudioEngine;
class CindralLookAndFeel;
class MainWindow;
namespace shell { class UserSettings; }
namespace sandbox { class SandboxWorker; }

/** The application object: owns everything the running program is made of,
    starts it in a fixed order (StartUp.cpp) and takes it down in a fixed
    order (ShutDown.cpp). One ordinary instance at a time; any number of
    sandbox children, which are this executable started with the worker
    argument (SandboxChildBranch.cpp). */
class CindralApplication : public juce::JUCEApplication,
                           public juce::ChangeListener,
                           private juce::Timer
{
public:
    CindralApplication();
    ~CindralApplication() override;

    const juce::String getApplicationName() override { return "Pondera"; }
    const juce::String getApplicationVersion() override { return "0.31.0"; }
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** A second start neither brings the window forward nor opens files. */
    void anotherInstanceStarted (const juce::String&) override {}

    /** Quits at once, without a question; a sandbox child ignores it. */
    void systemRequestedQuit() override;

    /** Writes the known-plug-in list to the settings on every change. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The running application object, or null (in tests, or before start). */
    static CindralApplication* running();

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    // Start-up steps that are more than a line (StartUp.cpp).
    bool openSettings();
    void openTelemetry();
    void createEngine();
    juce::StringArray restoreAutosave (bool& unreadable, shell::DamagedAutosave& found);
    juce::String openAudio();
    void openMainWindow();
    void startSender();
    void showStartPageIfDue (bool firstRun, bool safeMode);
    void reportStart (const juce::StringArray& failedPlugins, bool unreadable, shell::DamagedAutosave damaged,
                      const juce::String& deviceError);
    /** A box about what start-up found, shown in the main window without
        holding up the rest of it. */
    /** `source`, when given, works the text out anew from how things are
        now, for as long as the box is up. */
    void showStartBox (const juce::String& title, const juce::String& text, std::function<juce::String()> source = {});

    // Pictures and timed redraws on request (PictureRuns.cpp).
    void schedulePictureRuns();
    void startPrivacyPrompter();
    void writeShot();
    void runPaintBench();

    // The sandbox child (SandboxChildBranch.cpp).
    bool startSandboxChild (const juce::String& commandLine);

    void timerCallback() override;

    // Owned, in the order start-up creates them; released in reverse.
    std::unique_ptr<CindralLookAndFeel> lookAndFeel;
    std::unique_ptr<shell::UserSettings> properties;
    juce::File dataFolder;
    std::unique_ptr<RunningMarker> marker;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<platform::DeviceWatch> deviceWatch;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<halvo::privacy::Prompter> privacyPrompter;
    std::unique_ptr<sandbox::SandboxWorker> sandboxWorker;

    shell::RunOptions options;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindralApplication)
};
} // namespace cindral
