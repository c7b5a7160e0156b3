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
#include "app/core/StartBoxes.h"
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
#include "ui/main/RoutingMode.h"
#include "ui/main/WindowEffects.h"

#include <cmath>

namespace cindral
{
namespace
{
    constexpr const char* appId = "pondera";

    /** How the engine plays right now, for a box that must say so. */
    shell::HeardFacts heardFacts (const AudioEngine& engine)
    {
        shell::HeardFacts facts;
        const auto routings = channelRoutings (engine);
        const auto mode = routingModeOf (routings, engine.mainBus.input.load());
        facts.mixesInPondera = mode.mixer;
        facts.oneToOne = mode.oneToOne;
        const auto atUnity = [] (float db) { return std::abs (db) < 0.05f; };
        facts.unityFaders = atUnity (engine.mainBus.faderDb.load());
        for (const auto& r : routings)
        {
            if (r.pairedRight)
                continue;
            ++facts.channels;
            const auto& channel = *engine.channels[(size_t) r.index];
            if (! r.toMain || channel.mute.load())
                continue;
            ++facts.toMain;
            facts.unityFaders = facts.unityFaders && atUnity (channel.faderDb.load());
        }
        facts.mainOutLeft = engine.mainBus.outLeft.load();
        facts.mainOutRight = engine.mainBus.outRight.load();
        facts.mainMuted = engine.mainBus.mute.load();
        facts.outputsHeld = engine.outputsHeld.load();
        return facts;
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
    shell::DamagedAutosave damagedAutosave;
    const auto failedPlugins = restoreAutosave (autosaveUnreadable, damagedAutosave);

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
        showStartBox ("Audio device", "Pondera couldn't open the audio device:\n" + deviceError
                                          + "\n\nChoose one in Setup > Audio settings.");
    }

    showStartPageIfDue (firstRun, safeMode);                                // 27

    reportStart (failedPlugins, autosaveUnreadable, damagedAutosave, deviceError);   // 28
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

juce::StringArray CindralApplication::restoreAutosave (bool& unreadable, shell::DamagedAutosave& found)
{
    const auto file = shell::autosaveFile (dataFolder);
    const auto previous = shell::previousAutosaveFile (dataFolder);
    session::RestoreOptions restoreOptions;
    restoreOptions.safeMode = marker->existedAtStart;
    found.safeMode = marker->existedAtStart;
    found.damaged = 0;

    // A file that does not read leaves the engine as constructed.
    const auto notASession = [] (const juce::StringArray& failures)
    {
        return failures.size() == 1 && failures[0] == session::notASessionMessage;
    };

    // Not a plug-in failure: the whole file did not read. Keep it out of the
    // way of the autosaves to come, which would otherwise write over what
    // may be the user's only copy of the mix.
    const auto keepAside = [&found] (const juce::File& damaged)
    {
        ++found.damaged;
        halvo::telemetry::Session::get().error ("autosave_unreadable");
        const auto movedTo = shell::moveUnreadableAutosaveAside (damaged, juce::Time::getCurrentTime());
        if (movedTo == juce::File())
        {
            found.notMoved.add (damaged);
            juce::Logger::writeToLog ("\"" + damaged.getFileName() + "\" is not a session and could not be moved aside.");
            return;
        }
        found.keptAside.add (movedTo);
        juce::Logger::writeToLog ("\"" + damaged.getFileName() + "\" is not a session; kept as \"" + movedTo.getFileName() + "\".");
    };

    juce::StringArray failed;
    if (file.existsAsFile())
    {
        failed = session::restore (*engine, session::loadFromFile (file), restoreOptions);
        if (! notASession (failed))
            return failed;
        unreadable = true;
        keepAside (file);
    }

    // The generation before: what the mix was one autosave earlier, and all
    // that is left when the newest was cut short or never got its name.
    if (previous.existsAsFile())
    {
        auto older = session::restore (*engine, session::loadFromFile (previous), restoreOptions);
        if (! notASession (older))
        {
            if (unreadable)
                found.olderRestored = previous.getLastModificationTime();
            juce::Logger::writeToLog ("Restored the autosave of " + previous.getLastModificationTime().toString (true, true) + ".");
            return older;
        }
        // No generation reads: the next autosave but one would write over
        // this one as it makes the newest the previous.
        unreadable = true;
        keepAside (previous);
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

void CindralApplication::showStartPageIfDue (bool firstRun, bool safeMode)
{
    shell::StartPageFacts facts;
    facts.firstRun = firstRun;
    facts.welcomeAtStart = properties->file().getBoolValue ("welcome.atStart", true);
    facts.safeMode = safeMode;
    facts.noWelcomeOption = options.noWelcome;
    facts.setupOption = options.setup;
    facts.hasMainWindow = mainWindow != nullptr;
    facts.volunteerLocked = mainWindow != nullptr && mainWindow->controller != nullptr && mainWindow->controller->isVolunteerMode();
    if (shell::shouldShowStartPage (facts))
        mainWindow->showStartPage();
}

void CindralApplication::showStartBox (const juce::String& title, const juce::String& text, std::function<juce::String()> source)
{
    juce::Logger::writeToLog ("Start-up box \"" + title + "\": " + text.replace ("\n\n", " "));
    // In the window, beside the mixer rather than over it: a take that
    // started again on its own must stay within reach of REC while the user
    // reads what happened.
    if (mainWindow != nullptr && mainWindow->controller != nullptr)
    {
        if (source)
        {
            // Each new wording goes to the log as well, as the first did.
            source = [title, source, said = std::make_shared<juce::String> (text)]
            {
                auto now = source();
                if (now != *said)
                {
                    *said = now;
                    juce::Logger::writeToLog ("Start-up box \"" + title + "\" now says: " + now.replace ("\n\n", " "));
                }
                return now;
            };
        }
        mainWindow->controller->showRecoveryNote (title, text, std::move (source));
        return;
    }
    // No window to hold it: a box of its own, shown as the window's boxes are.
    makeScreenEffects()->showMessage (title, text);
}

void CindralApplication::reportStart (const juce::StringArray& failedPlugins, bool unreadable,
                                      shell::DamagedAutosave damaged, const juce::String& deviceError)
{
    juce::ignoreUnused (deviceError);

    if (properties != nullptr && properties->unreadable)
    {
        const auto& kept = properties->keptAs;
        juce::Logger::writeToLog ("The settings file did not read; "
                                  + (kept != juce::File() ? "kept as \"" + kept.getFileName() + "\"." : juce::String ("left in place, not saved over.")));
        showStartBox ("Couldn't read your settings",
                      "Pondera's settings file is damaged, so Pondera started with its default settings."
                          + (kept != juce::File()
                                 ? "\n\nThe file was kept as \"" + kept.getFileName() + "\" in " + kept.getParentDirectory().getFullPathName() + "."
                                 : juce::String ("\n\nThe file couldn't be moved aside, so Pondera won't save its settings over it this time.")));
    }

    switch (shell::startReport (marker->existedAtStart, unreadable, ! failedPlugins.isEmpty()))
    {
        case shell::StartReport::unreadableAutosave:
        {
            // What the room hears is told from the mix as it plays while the
            // box is up, not as it was before the device opened (a JACK
            // device opens once its server answers, bringing its channels).
            // The engine outlives the window that shows the box.
            const auto* playing = engine.get();
            auto boxNow = [playing, damaged]() mutable
            {
                damaged.heard = shell::whatIsHeard (heardFacts (*playing));
                return shell::damagedAutosaveBox (damaged);
            };
            const auto box = boxNow();
            showStartBox (box.title, box.text, [boxNow]() mutable { return boxNow().text; });
            break;
        }
        case shell::StartReport::recoveredSession:
        {
            const auto box = shell::recoveredSessionBox();
            showStartBox (box.title, box.text);
            break;
        }
        case shell::StartReport::failedPlugins:
            showStartBox ("Some plugins didn't load", failedPlugins.joinIntoString ("\n"));
            break;
        case shell::StartReport::none:
            break;
    }
}
} // namespace cindral
