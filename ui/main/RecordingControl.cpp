// Recording control as the main window drives the engine's one recording:
// starting and stopping takes, the pending list, the recordings folder, the
// REC button's two menus and the status the top bar and the banner show.

#include "ui/main/RecordingControl.h"

#include "app/core/RecordingRecovery.h"
#include "engine/AudioEngine.h"
#include "engine/RoutingCodes.h"
#include "telemetry/Session.h"
#include "ui/main/MainComponent.h"
#include "ui/main/RecordMenus.h"

namespace cindral
{
namespace
{
    using Self = juce::Component::SafePointer<MainComponent>;

    const char* const interruptedTitle = "The last recording was cut short and has been repaired";

    int armedChannelCount (const AudioEngine& engine)
    {
        int n = 0;
        const int count = engine.activeChannelCount.load();
        for (int i = 0; i < count; ++i)
        {
            const auto& channel = *engine.channels[(size_t) i];
            if (channel.armed.load() && ! channel.pairedRight.load())
                ++n;
        }
        return n;
    }

    /** A banner button that shows `folder`, for as long as the window lives. */
    RouteBanner::Action showFilesAction (Self self, const juce::File& folder)
    {
        return { "Show the files", [self, folder]
                 {
                     if (self != nullptr)
                         self->recording().reveal (folder);
                 } };
    }
} // namespace

RecordingControl::RecordingControl (MainComponent& window) : main (window) {}

void RecordingControl::reveal (const juce::File& folder)
{
    main.windowEffects().revealFolder (folder);
}

void RecordingControl::armEveryChannel (bool armed)
{
    const int count = main.getEngine().activeChannelCount.load();
    for (int i = 0; i < count; ++i)
        main.getEngine().channels[(size_t) i]->armed.store (armed);
    for (auto* strip : main.getStrips())
        strip->updateMeter();
}

void RecordingControl::saveSoFar()
{
    std::string error;
    if (main.getEngine().recording.save (error))
    {
        halvo::telemetry::Session::get().count ("record_save");
        main.getBanner().show (RouteBanner::brass, "Saving the recording so far...", "Still recording.", {}, 4);
    }
    else
    {
        main.getBanner().show (RouteBanner::amber, "Could not save the recording", juce::String (error), {}, 8);
    }
}

//==============================================================================
// Folders and the pending list

juce::File RecordingControl::defaultFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Pondera").getChildFile ("Recordings");
}

juce::File RecordingControl::folder() const
{
    auto* settings = main.getContext().userSettings;
    const auto path = settings != nullptr ? settings->getValue ("recordingsFolder") : juce::String();
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);
    // A chosen folder on a drive that is unplugged falls back without
    // forgetting the choice: takes go there again once it is back.
    const auto fallback = defaultFolder();
    fallback.createDirectory();
    return fallback;
}

void RecordingControl::addPending (const juce::File& takeFolder)
{
    if (auto* s = main.getContext().userSettings)
        shell::addPendingRecording (*s, takeFolder);
}

//==============================================================================
// Starting and stopping

void RecordingControl::start (bool multitrack, StartedBy who)
{
    auto& engine = main.getEngine();
    if (! multitrack && engine.mainBus.input.load() == storedNumber (BusInput::nothing))
    {
        Self self (&main);
        main.windowEffects().ask ({ "Main L/R has no input",
                             "Main is off, so a recording of the main mix would be silent. Record every armed channel instead?",
                             { "Record the channels", "Cancel" } },
                           [self, who] (int button)
                           {
                               if (button == 0 && self != nullptr)
                                   self->recording().start (true, who);
                           });
        return;
    }

    lastMultitrack = multitrack;
    const auto session = main.sessions().file();
    const auto takeName = session.existsAsFile() ? session.getFileNameWithoutExtension() : juce::String ("Pondera");
    const auto takeFolder = recmenu::freeChild (folder(), recmenu::takeFolderName (takeName, main.windowEffects().localTime()));

    juce::String error;
    if (! engine.startRecording (takeFolder, multitrack, takeName, error))
    {
        main.windowEffects().showMessage ("Could not start recording", error);
        return;
    }

    halvo::telemetry::Session::get().count (multitrack ? "record_multitrack" : "record_start");
    // The last take's report is about that take, not this one.
    main.getRecordingSummary().hide();
    if (auto* s = main.getContext().userSettings)
    {
        // Left behind by a crash, this names the take the next launch repairs.
        s->setValue ("recording.active", takeFolder.getFullPathName());
        s->setValue ("recording.multitrack", multitrack);
        s->saveIfNeeded();
    }
    if (who == StartedBy::user)
        main.getBanner().takeStarted();
    updateStatus();
}

void RecordingControl::askToStop()
{
    Self self (&main);
    main.windowEffects().ask ({ "Stop recording?", "The files are safe either way; stopping closes them and writes the scene markers.",
                         { "Stop recording", "Keep recording" } },
                       [self] (int button)
                       {
                           if (button == 0 && self != nullptr)
                               self->stopRecordingNow();
                       });
}

void RecordingControl::toggle()
{
    if (main.getEngine().recording.isTakeRunning())
        askToStop();
    else
        start (lastMultitrack);
}

void RecordingControl::stopNow()
{
    auto& rec = main.getEngine().recording;
    if (! rec.isTakeRunning())
        return;
    const juce::File take (juce::String (rec.folder));
    lastTake = juce::File (juce::String (rec.savedFolder));
    rec.stop();
    addPending (take);
    if (auto* s = main.getContext().userSettings)
    {
        s->removeValue ("recording.active");
        s->saveIfNeeded();
    }
    updateStatus();
}

void RecordingControl::addMarker()
{
    auto& rec = main.getEngine().recording;
    if (! rec.isTakeRunning())
    {
        main.getBanner().show (RouteBanner::brass, "Not recording", "A marker goes into a recording.", {}, 3);
        return;
    }
    rec.addMarker (("Marker " + juce::String ((int) rec.markers.size() + 1)).toStdString());
    main.getBanner().show (RouteBanner::brass, "Marker " + juce::String ((int) rec.markers.size()) + " added", {}, {}, 3);
}

//==============================================================================
// Status

void RecordingControl::showWriteFailure (const juce::String& title, const juce::String& detail, bool takeEnded)
{
    // Kept until closed: a take that no longer reaches the drive must
    // not pass as one that does.
    writeFailureShown = true;
    const juce::File takeFolder (juce::String (main.getEngine().recording.savedFolder));
    main.getBanner().show (RouteBanner::amber, title, detail, { showFilesAction (Self (&main), takeFolder) }, 0,
                           takeEnded ? notices::Kind::takeEnded : notices::Kind::ordinary);
}

void RecordingControl::updateStatus()
{
    auto& rec = main.getEngine().recording;
    auto& banner = main.getBanner();
    if (const auto notice = rec.takeNotice(); ! notice.empty())
        banner.show (RouteBanner::amber, "Recording", juce::String (notice), {}, 0, notices::Kind::takeEnded);

    if (rec.isTakeRunning())
    {
        const auto stats = rec.recorder.getStats();
        const auto failure = recmenu::writeFailureNotice (stats);
        main.getTopBar().setRecording (true, failure.allFailed ? juce::String ("Not saving") : recmenu::elapsedLabel (stats.framesCaptured, stats.sampleRate),
                                  false, failure.any ? failure.title + ". " + failure.detail : juce::String());
        if (failure.any && ! writeFailureShown)
        {
            showWriteFailure (failure.title, failure.detail, failure.allFailed);
            return;
        }

        // Shown again each time more silence went in, never for the same gap twice.
        // Once the writing has stopped, its banner says more than a lag would.
        const auto lost = rec.recorder.getStats().droppedFrames;
        if (lost > lagFramesShown && ! failure.any)
        {
            lagFramesShown = lost;
            banner.show (RouteBanner::amber, "The drive fell behind the recording",
                         "A moment of silence was put in so every track stays in time. "
                         "Record to a faster drive (an SSD) if this happens again.",
                         {}, 15);
        }
        return;
    }

    lagFramesShown = 0;
    writeFailureShown = false;
    const bool busy = rec.isStillFinishing() || rec.busy.load();
    main.getTopBar().setRecording (false, {}, busy);
    std::string result;
    if (busy || ! rec.takeJobResult (result))
        return;

    if (auto* s = main.getContext().userSettings)
        s->removeValue ("recording.pending");
    showReadyBanner (juce::String (result));
}

void RecordingControl::showReadyBanner (const juce::String& result)
{
    auto& banner = main.getBanner();
    // The launch repair's banner already names the take it finished and shows
    // its files; replacing it would leave the user never told that the take
    // was cut short, nor that recording began again on its own.
    const bool repairOnScreen = banner.isVisible() && banner.getTitle() == interruptedTitle;
    if (result.isEmpty() || result == "ok")
    {
        if (repairOnScreen)
            return;
        // A lost device's banner offers the files already, and must stay.
        const bool lossShown = main.devices().lostDevice().isNotEmpty() && banner.isVisible() && banner.getTitle().startsWith ("Lost ");
        if (lastTake != juce::File() && lastTake.isDirectory() && ! lossShown)
            banner.show (RouteBanner::green, "The recording is ready", lastTake.getFileName(),
                         { showFilesAction (Self (&main), lastTake) }, 12);
        return;
    }
    // The report can run to several lines (a full drive names what was lost
    // and where each file is kept): it gets a box that shows all of it.
    const auto take = lastTake;
    Self self (&main);
    std::function<void()> showFiles;
    if (take != juce::File() && take.isDirectory())
        showFiles = [self, take]
        {
            if (self != nullptr)
                self->recording().reveal (take);
        };
    main.getRecordingSummary().show (repairOnScreen ? "The last recording was cut short and needs a look" : "The recording needs a look",
                                     result, std::move (showFiles));
}

void RecordingControl::updateMeters()
{
    auto& rec = main.getEngine().recording;
    bool anyArmed = false;
    for (auto* s : main.getStrips())
        anyArmed = anyArmed || s->channel.armed.load();
    // The sources are metered while any channel is armed, so the strips show
    // what a take would get before it starts.
    rec.setArmed (anyArmed);

    const bool metering = anyArmed || rec.isRecording();
    for (auto* s : main.getStrips())
    {
        auto& ch = s->channel;
        if (! metering || ! ch.armed.load() || ch.noInput.load())
        {
            s->showRecordLevel (-1.0f, false);
            continue;
        }
        const int first = ch.input.load() >= 0 ? ch.input.load() : s->index;
        float peak = rec.meters.takePeak (first);
        bool clip = rec.meters.clipped (first);
        if (ch.stereo.load())
        {
            peak = std::max (peak, rec.meters.takePeak (first + 1));
            clip = clip || rec.meters.clipped (first + 1);
        }
        s->showRecordLevel (peak, clip);
    }
}

//==============================================================================
// The REC button's menus

void RecordingControl::showAtRecButton (const juce::PopupMenu& menu, std::function<void (MainComponent&, int)> chosen)
{
    Self self (&main);
    main.windowEffects().showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&main.getTopBar().recButton),
                            [self, chosen = std::move (chosen)] (int chosenId)
                            {
                                if (self != nullptr)
                                    chosen (*self, chosenId);
                            });
}

void RecordingControl::showIdleMenu()
{
    const auto current = folder();
    const auto fallback = defaultFolder();
    auto* settings = main.getContext().userSettings;
    const auto chosen = settings != nullptr ? settings->getValue ("recordingsFolder") : juce::String();

    recmenu::IdleState state;
    state.ownFolder = ! current.getFullPathName().equalsIgnoreCase (fallback.getFullPathName());
    state.folderText = state.ownFolder ? current.getFullPathName() : juce::String (recmenu::defaultFolderText);
    state.chosenFolderMissing = chosen.isNotEmpty() && ! (juce::File::isAbsolutePath (chosen) && juce::File (chosen).isDirectory());
    state.armed = armedChannelCount (main.getEngine());

    showAtRecButton (recmenu::idleMenu (state), [] (MainComponent& window, int chosenId)
    {
        auto& me = window.recording();
        switch (chosenId)
        {
            case recmenu::recordAll:      me.start (true); break;
            case recmenu::recordMainOnly: me.start (false); break;
            case recmenu::armAll:         me.armEveryChannel (true); break;
            case recmenu::disarmAll:      me.armEveryChannel (false); break;
            case recmenu::showFolder:     me.reveal (me.folder()); break;
            case recmenu::chooseFolder:   me.chooseFolder(); break;
            case recmenu::backToDefault:
                if (auto* s = window.getContext().userSettings)
                    s->removeValue ("recordingsFolder");
                window.getBanner().show (RouteBanner::brass, juce::String ("Recordings are saved in ") + recmenu::defaultFolderText, {}, {}, 6);
                break;
            default: break;
        }
    });
}

void RecordingControl::showRunningMenu()
{
    const juce::String saveFolder (main.getEngine().recording.savedFolder);
    showAtRecButton (recmenu::runningMenu (saveFolder), [] (MainComponent& window, int chosenId)
    {
        auto& me = window.recording();
        switch (chosenId)
        {
            case recmenu::saveSoFar:      me.saveSoFar(); break;
            case recmenu::saveAs:         me.saveAs(); break;
            case recmenu::addMarker:      me.addMarker(); break;
            case recmenu::stopTake:       me.askToStop(); break;
            case recmenu::showTakeFolder: me.reveal (juce::File (juce::String (window.getEngine().recording.savedFolder))); break;
            default: break;
        }
    });
}

void RecordingControl::chooseFolder()
{
    WindowEffects::FileRequest request;
    request.title = "Choose where Pondera saves its recordings";
    request.initial = folder();
    request.folders = true;
    Self self (&main);
    main.windowEffects().chooseFile (request, [self] (const juce::File& chosen)
    {
        if (self == nullptr || chosen == juce::File() || ! chosen.isDirectory())
            return;
        if (auto* s = self->getContext().userSettings)
            s->setValue ("recordingsFolder", chosen.getFullPathName());
        self->getBanner().show (RouteBanner::green, "Recordings are saved in " + chosen.getFileName(), chosen.getFullPathName(), {}, 6);
    });
}

//==============================================================================
// A take the last run cut short

void RecordingControl::finishInterrupted()
{
    if (main.getContext().userSettings == nullptr)
        return;
    const auto take = shell::finishInterruptedRecordings (*main.getContext().userSettings, main.getEngine().recording);
    if (take.folder == juce::File())
        return;

    lastTake = take.folder;
    Self self (&main);
    main.getBanner().show (RouteBanner::amber, interruptedTitle, take.summary + " Recording again in a new take.",
                      { showFilesAction (self, take.folder) }, 0, notices::Kind::takeEnded);

    const bool multitrack = take.multitrack;
    main.windowEffects().afterDelay (1500, [self, multitrack]
    {
        // A take the user started meanwhile is theirs; do not stack another.
        if (self != nullptr && ! self->getEngine().recording.isTakeRunning())
            self->recording().start (multitrack, StartedBy::launchRepair);
    });
}
} // namespace cindral
