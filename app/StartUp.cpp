// The start-up of the application, in its binding order: look and fonts, the
// sandbox-child branch, settings (before the skin), the data folder, telemetry
// with the crash reporter, the running marker (before the engine restores
// anything), the engine with its plug-in list, the autosave, the audio device,
// the main window (before everything that shows over it) and the first
// messages to the user.

#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "app/core/AudioDevice.h"
#include "app/core/Autosave.h"
#include "app/core/CrashReporterConnection.h"
#include "app/core/Settings.h"
#include "app/core/StartRules.h"
#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "platform/DeviceWatch.h"
#include "engine/PluginListOrder.h"
#include "halvoui/HelpCards.h"
#include "halvoui/SkinChange.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "platform/Signals.h"
#include "recording/TrackNames.h"
#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxNames.h"
#include "telemetry/Sender.h"
#include "telemetry/Session.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/main/MainComponent.h"

namespace cindral
{
namespace
{
    constexpr const char* appId = "pondera";

    void showBox (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text);
    }
} // namespace

void CindralApplication::initialise (const juce::String& commandLine)
{
    platform::ignoreSigpipe();

    theme::startUp();                                                       // 1
    lookAndFeel = std::make_unique<CindralLookAndFeel>();                   // 2
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    if (sandbox::isSandboxChildCommandLine (commandLine))                   // 3
    {
        startSandboxChild (commandLine);
        return;
    }

    startTimer (100);   // the termination flag, watched since the constructor

    // What the workers of a host that was killed left behind (shared blocks,
    // semaphores, pipes, temporary folders) is nobody's any more.
    sandbox::names::removeLeftoversOfDeadHosts();

    if (! openSettings())                                                   // 4
        return;
    auto& settings = properties->file();

    if (const auto skin = shell::skinToApply (settings.getIntValue ("skin", 0)); skin > 0)   // 5
        halvoui::changeSkin (halvoui::skinFromNumber (skin), *lookAndFeel);

    dataFolder = properties->folder();                                      // 6
    dataFolder.createDirectory();

    openTelemetry();                                                        // 7-9

    marker = std::make_unique<RunningMarker> (shell::startRunningMarker (dataFolder, juce::Time::getCurrentTime()));   // 10
    const auto safeMode = marker->existedAtStart;
    if (safeMode)
        juce::Logger::writeToLog ("Pondera starts in safe mode: the last run did not end cleanly.");

    createEngine();                                                         // 11-13

    // An autosave that does not read still counts as there for the quiet
    // routing and the first-run rule, even once it was moved aside.
    const auto autosaveExisted = shell::autosaveFile (dataFolder).existsAsFile()
                              || shell::previousAutosaveFile (dataFolder).existsAsFile();
    bool autosaveUnreadable = false;                                        // 14
    juce::File autosaveMovedTo;
    juce::Time olderRestored;
    const auto failedPlugins = restoreAutosave (autosaveUnreadable, autosaveMovedTo, olderRestored);

    // The main window repairs and finishes a take the last run cut short;
    // the files it finds are named as the recorder names them.
    halvo::trackMapFileName() = "Pondera Tracks.txt";

    options = shell::parseRunOptions (shell::splitCommandLine (commandLine));   // 15

    const auto deviceError = openAudio();                                   // 16
    if (! failedPlugins.isEmpty() && ! autosaveUnreadable)                  // 17
        halvo::telemetry::Session::get().error ("plugin_load_failed");

    openMainWindow();                                                       // 18

    halvoui::installHelpCards (properties->file().getBoolValue ("helpCards", true));   // 19

    schedulePictureRuns();                                                  // 20, 21, 23

    startPrivacyPrompter();                                                 // 22

    startSender();                                                          // 24

    if (! autosaveExisted && mainWindow != nullptr && mainWindow->controller != nullptr)
        mainWindow->controller->applyRoutingModeQuietly();
    const auto firstRun = shell::isFirstRun (settings.getBoolValue ("setupDone", false), autosaveExisted);   // 25
    if (firstRun)
        settings.setValue ("setupDone", true);

    if (options.setup)                                                      // 26
    {
        juce::MessageManager::callAsync ([]
        {
            if (auto* app = running(); app != nullptr && app->mainWindow != nullptr && app->mainWindow->controller != nullptr)
                app->mainWindow->controller->showQuickSetup();
        });
    }
    else if (deviceError.isNotEmpty())
    {
        showBox ("Audio device", "Pondera couldn't open the audio device:\n" + deviceError
                                     + "\n\nChoose one in Setup > Audio settings.");
    }

    shell::StartPageFacts facts;                                            // 27
    facts.firstRun = firstRun;
    facts.welcomeAtStart = settings.getBoolValue ("welcome.atStart", true);
    facts.safeMode = safeMode;
    facts.noWelcomeOption = options.noWelcome;
    facts.setupOption = options.setup;
    facts.hasMainWindow = mainWindow != nullptr;
    facts.volunteerLocked = mainWindow != nullptr && mainWindow->controller != nullptr && mainWindow->controller->isVolunteerMode();
    if (shell::shouldShowStartPage (facts))
        mainWindow->showStartPage();

    reportStart (failedPlugins, autosaveUnreadable, autosaveMovedTo, olderRestored, deviceError);   // 28
}

bool CindralApplication::openSettings()
{
    properties = std::make_unique<shell::UserSettings> (shell::settingsOptions(), shell::formerSettingsOptions());
    return properties != nullptr;
}

void CindralApplication::openTelemetry()
{
    // The reporter lives in this executable; telemetry reaches it only through
    // the link, which must be in place before the session installs it.
    shell::connectCrashReporter();
    halvo::telemetry::Session::get().open (appId, getApplicationVersion());
}

void CindralApplication::createEngine()
{
    // Constructed prepared for 48 kHz, 512 samples, no inputs and 2 outputs.
    engine = std::make_unique<AudioEngine>();

    auto& settings = properties->file();
    if (auto xml = settings.getXmlValue ("pluginList"))
        pluginlist::restore (engine->knownPlugins, *xml);
    engine->knownPlugins.addChangeListener (this);

    engine->sandboxThirdParty.store (settings.getBoolValue ("sandboxThirdParty", true));
    engine->latencyCompensation.store (settings.getBoolValue ("latencyCompensation", true));
}

juce::StringArray CindralApplication::restoreAutosave (bool& unreadable, juce::File& movedTo, juce::Time& olderRestored)
{
    const auto file = shell::autosaveFile (dataFolder);
    const auto previous = shell::previousAutosaveFile (dataFolder);
    session::RestoreOptions restoreOptions;
    restoreOptions.safeMode = marker->existedAtStart;

    // A file that does not read leaves the engine as constructed.
    const auto notASession = [] (const juce::StringArray& failures)
    {
        return failures.size() == 1 && failures[0] == session::notASessionMessage;
    };

    juce::StringArray failed;
    if (file.existsAsFile())
    {
        failed = session::restore (*engine, session::loadFromFile (file), restoreOptions);
        if (! notASession (failed))
            return failed;

        // Not a plug-in failure: the whole file did not read. Keep it out of
        // the way of the next autosave, which would otherwise overwrite what
        // may be the user's only copy of the mix.
        unreadable = true;
        movedTo = shell::moveUnreadableAutosaveAside (file, juce::Time::getCurrentTime());
        halvo::telemetry::Session::get().error ("autosave_unreadable");
        juce::Logger::writeToLog ("The autosave is not a session; kept as \"" + movedTo.getFileName() + "\".");
    }

    // The generation before: what the mix was one autosave earlier, and all
    // that is left when the newest was cut short or never got its name.
    if (previous.existsAsFile())
    {
        auto older = session::restore (*engine, session::loadFromFile (previous), restoreOptions);
        if (! notASession (older))
        {
            if (unreadable)
                olderRestored = previous.getLastModificationTime();
            juce::Logger::writeToLog ("Restored the autosave of " + previous.getLastModificationTime().toString (true, true) + ".");
            return older;
        }
    }
    return failed;
}

juce::String CindralApplication::openAudio()
{
    if (options.demo)
    {
        engine->prepare (48000.0, 256, options.demoInputs, options.demoOutputs);
        return {};
    }

    const auto error = shell::openAudioDevice (*engine, properties->file());
    deviceWatch = shell::watchAudioDevices (*engine, properties->file());
    if (error.isNotEmpty())
        halvo::telemetry::Session::get().error ("audio_device_failed");
    return error;
}

void CindralApplication::openMainWindow()
{
    AppContext context;
    context.engine = engine.get();
    context.deviceWatch = deviceWatch.get();
    context.userSettings = &properties->file();
    context.marker = marker.get();
    context.dataFolder = dataFolder;
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), context);
}

void CindralApplication::startSender()
{
    auto& sender = halvo::telemetry::Sender::get();
    sender.appId = appId;
    sender.busy = []
    {
        auto* app = running();
        if (app == nullptr || app->mainWindow == nullptr)
            return true;
        if (auto* controller = app->mainWindow->controller;
            controller != nullptr && controller->carriedSignalWithin (60000.0))
            return true;
        return app->engine != nullptr && app->engine->sceneManager.isFading();
    };
    sender.startTimer (halvo::telemetry::Sender::firstLookMs);
}

void CindralApplication::reportStart (const juce::StringArray& failedPlugins, bool unreadable,
                                      const juce::File& movedTo, juce::Time olderRestored, const juce::String& deviceError)
{
    juce::ignoreUnused (deviceError);

    if (properties != nullptr && properties->unreadable)
    {
        const auto& kept = properties->keptAs;
        juce::Logger::writeToLog ("The settings file did not read; "
                                  + (kept != juce::File() ? "kept as \"" + kept.getFileName() + "\"." : juce::String ("left in place, not saved over.")));
        showBox ("Couldn't read your settings",
                 "Pondera's settings file is damaged, so Pondera started with its default settings."
                     + (kept != juce::File()
                            ? "\n\nThe file was kept as \"" + kept.getFileName() + "\" in " + kept.getParentDirectory().getFullPathName() + "."
                            : juce::String ("\n\nThe file couldn't be moved aside, so Pondera won't save its settings over it this time.")));
    }

    const auto keptAs = movedTo != juce::File()
                            ? "\n\nThe damaged file was kept as \"" + movedTo.getFileName() + "\" in " + movedTo.getParentDirectory().getFullPathName() + "."
                            : juce::String();
    switch (shell::startReport (marker->existedAtStart, unreadable, ! failedPlugins.isEmpty()))
    {
        case shell::StartReport::unreadableAutosave:
            if (olderRestored != juce::Time())
                showBox ("Restored an earlier autosave",
                         "The newest autosaved session was damaged, so Pondera restored the one before it, saved "
                         + olderRestored.formatted ("%d %b %Y at %H:%M:%S") + ". Changes made after that are not in it."
                         + keptAs);
            else
                showBox ("Couldn't restore your session",
                         "The autosaved session isn't a Pondera session, so Pondera started with an empty mix." + keptAs);
            break;
        case shell::StartReport::recoveredSession:
            showBox ("Recovered your session",
                     "Pondera didn't close normally last time. Your channels and Halvo Audio plugins are back; "
                     "third-party plugins are held back for safety.\n\nClick SAFE MODE in the top bar when you're ready to start them.");
            break;
        case shell::StartReport::failedPlugins:
            showBox ("Some plugins didn't load", failedPlugins.joinIntoString ("\n"));
            break;
        case shell::StartReport::none:
            break;
    }
}
} // namespace cindral
