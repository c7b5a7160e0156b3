// Recording control as the main window drives the engine's one recording:
// starting and stopping takes, the pending list, the recordings folder, the
// REC button's two menus and the status the top bar and the banner show.

#include "ui/main/RecordingControl.h"

#include "app/core/RecordingRecovery.h"
#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "engine/RoutingCodes.h"
#include "telemetry/Session.h"
#include "ui/RouteBanner.h"
#include "ui/main/RecordMenus.h"
#include "ui/main/WindowEffects.h"

namespace cindral
{
namespace
{
    using Self = juce::WeakReference<RecordingControl>;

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

    /** The engine's record of a channel a strip shows, clamped as the strip clamps it. */
    const Channel& channelAt (const AudioEngine& engine, int channel)
    {
        return *engine.channels[(size_t) juce::jlimit (0, numChannelRecords - 1, channel)];
    }

    /** A banner button that shows `folder`, for as long as recording control (and so the window) lives. */
    RouteBanner::Action showFilesAction (Self self, const juce::File& folder)
    {
        return { "Show the files", [self, folder]
                 {
                     if (auto* me = self.get())
                         me->reveal (folder);
                 } };
    }
} // namespace

void RecordingControl::reveal (const juce::File& folder)
{
    window.windowEffects().revealFolder (folder);
}

void RecordingControl::armEveryChannel (bool armed)
{
    const int count = engine.activeChannelCount.load();
    for (int i = 0; i < count; ++i)
        settings::setArmed (*engine.channels[(size_t) i], armed);
    window.recordArmingChanged();
}

void RecordingControl::saveSoFar()
{
    std::string error;
    if (engine.recording.save (error))
    {
        halvo::telemetry::Session::get().count ("record_save");
        window.recordingBanner().show (RouteBanner::brass, "Saving the recording so far...", "Still recording.", {}, 4);
    }
    else
    {
        window.recordingBanner().show (RouteBanner::amber, "Could not save the recording", juce::String (error), {}, 8);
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
    if (settings != nullptr)
        shell::addPendingRecording (*settings, takeFolder);
}

//==============================================================================
// Starting and stopping

void RecordingControl::start (bool multitrack, StartedBy who)
{
    if (! multitrack && engine.mainBus.input.load() == storedNumber (BusInput::nothing))
    {
        Self self (this);
        window.windowEffects().ask ({ "Main L/R has no input",
                                         "Main is off, so a recording of the main mix would be silent. Record every armed channel instead?",
                                         { "Record the channels", "Cancel" } },
                                       [self, who] (int button)
                                       {
                                           if (auto* me = self.get(); me != nullptr && button == 0)
                                               me->start (true, who);
                                       });
        return;
    }

    beginTake (multitrack, who, nullptr);
}

bool RecordingControl::beginTake (bool multitrack, StartedBy who, const std::vector<Recording::Source>* sources)
{
    lastMultitrack = multitrack;
    const auto session = window.takeSessionFile();
    const auto takeName = session.existsAsFile() ? session.getFileNameWithoutExtension() : juce::String ("Pondera");
    const auto takeFolder = recmenu::freeChild (folder(), recmenu::takeFolderName (takeName, window.windowEffects().localTime()));

    juce::String error;
    if (! (sources != nullptr ? engine.startRecordingOf (takeFolder, *sources, takeName, error)
                              : engine.startRecording (takeFolder, multitrack, takeName, error)))
    {
        window.windowEffects().showMessage ("Could not start recording", error);
        return false;
    }

    halvo::telemetry::Session::get().count (multitrack ? "record_multitrack" : "record_start");
    // The last take's report is about that take, not this one.
    window.hideTakeReport();
    if (settings != nullptr)
    {
        // Left behind by a crash, this names the take the next launch repairs.
        settings->setValue ("recording.active", takeFolder.getFullPathName());
        settings->setValue ("recording.multitrack", multitrack);
        settings->saveIfNeeded();
    }
    if (who == StartedBy::user)
        window.recordingBanner().takeStarted();
    updateStatus();
    return true;
}

void RecordingControl::askToStop()
{
    Self self (this);
    window.windowEffects().ask ({ "Stop recording?", "The files are safe either way; stopping closes them and writes the scene markers.",
                                     { "Stop recording", "Keep recording" } },
                                   [self] (int button)
                                   {
                                       if (auto* me = self.get(); me != nullptr && button == 0)
                                           me->stopNow();
                                   });
}

void RecordingControl::toggle()
{
    if (engine.recording.isTakeRunning())
        askToStop();
    else
        start (lastMultitrack);
}

void RecordingControl::stopNow() { endTake (false); }

void RecordingControl::stopAfterDeviceLoss() { endTake (true); }

void RecordingControl::endTake (bool deviceGone)
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
        return;
    const juce::File take (juce::String (rec.folder));
    lastTake = juce::File (juce::String (rec.savedFolder));
    if (deviceGone)
        rec.stopWithoutDevice();
    else
        rec.stop();
    addPending (take);
    if (settings != nullptr)
    {
        settings->removeValue ("recording.active");
        settings->saveIfNeeded();
    }
    updateStatus();
}

void RecordingControl::addMarker()
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
    {
        window.recordingBanner().show (RouteBanner::brass, "Not recording", "A marker goes into a recording.", {}, 3);
        return;
    }
    rec.addMarker (("Marker " + juce::String ((int) rec.markers.size() + 1)).toStdString());
    window.recordingBanner().show (RouteBanner::brass, "Marker " + juce::String ((int) rec.markers.size()) + " added", {}, {}, 3);
}

//==============================================================================
// Status

void RecordingControl::showWriteFailure (const juce::String& title, const juce::String& detail, bool takeEnded)
{
    // Kept until closed: a take that no longer reaches the drive must
    // not pass as one that does.
    writeFailureShown = true;
    const juce::File takeFolder (juce::String (engine.recording.savedFolder));
    window.recordingBanner().show (RouteBanner::amber, title, detail, { showFilesAction (Self (this), takeFolder) }, 0,
                                   takeEnded ? notices::Kind::takeEnded : notices::Kind::ordinary);
}

void RecordingControl::updateStatus()
{
    auto& rec = engine.recording;
    auto& banner = window.recordingBanner();
    if (const auto notice = rec.takeNotice(); ! notice.empty())
        banner.show (RouteBanner::amber, "Recording", juce::String (notice), {}, 0, notices::Kind::takeEnded);

    if (rec.isTakeRunning())
    {
        const auto stats = rec.recorder.getStats();
        const auto failure = recmenu::writeFailureNotice (stats);
        window.showRecordingState (true, failure.allFailed ? juce::String ("Not saving") : recmenu::elapsedLabel (stats.framesCaptured, stats.sampleRate),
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
    window.showRecordingState (false, {}, busy, {});
    std::string result;
    if (busy || ! rec.takeJobResult (result))
        return;

    if (settings != nullptr)
        settings->removeValue ("recording.pending");
    showReadyBanner (juce::String (result));
}

void RecordingControl::showReadyBanner (const juce::String& result)
{
    auto& banner = window.recordingBanner();
    // The launch repair's banner already names the take it finished and shows
    // its files; replacing it would leave the user never told that the take
    // was cut short, nor that recording began again on its own.
    const bool repairOnScreen = banner.isVisible() && banner.getTitle() == interruptedTitle;
    if (result.isEmpty() || result == "ok")
    {
        if (repairOnScreen)
            return;
        // A lost device's banner offers the files already, and must stay.
        const bool lossShown = window.recordingDeviceLost() && banner.isVisible() && banner.getTitle().startsWith ("Lost ");
        if (lastTake != juce::File() && lastTake.isDirectory() && ! lossShown)
            banner.show (RouteBanner::green, "The recording is ready", lastTake.getFileName(),
                         { showFilesAction (Self (this), lastTake) }, 12);
        return;
    }
    // The report can run to several lines (a full drive names what was lost
    // and where each file is kept): it gets a box that shows all of it.
    const auto take = lastTake;
    Self self (this);
    std::function<void()> showFiles;
    if (take != juce::File() && take.isDirectory())
        showFiles = [self, take]
        {
            if (auto* me = self.get())
                me->reveal (take);
        };
    window.showTakeReport (repairOnScreen ? "The last recording was cut short and needs a look" : "The recording needs a look",
                           result, std::move (showFiles));
}

void RecordingControl::updateMeters()
{
    auto& rec = engine.recording;
    const auto shown = window.recordStripChannels();
    bool anyArmed = false;
    for (const int channel : shown)
        anyArmed = anyArmed || channelAt (engine, channel).armed.load();
    // The sources are metered while any channel is armed, so the strips show
    // what a take would get before it starts.
    rec.setArmed (anyArmed);

    const bool metering = anyArmed || rec.isRecording();
    std::vector<RecordLevel> levels (shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto& ch = channelAt (engine, shown[i]);
        if (! metering || ! ch.armed.load() || ch.noInput.load())
            continue;
        const int first = ch.input.load() >= 0 ? ch.input.load() : shown[i];
        auto& level = levels[i];
        level.peak = rec.meters.takePeak (first);
        level.clipped = rec.meters.clipped (first);
        if (ch.stereo.load())
        {
            level.peak = std::max (level.peak, rec.meters.takePeak (first + 1));
            level.clipped = level.clipped || rec.meters.clipped (first + 1);
        }
    }
    window.showRecordLevels (levels);
}

//==============================================================================
// The REC button's menus

void RecordingControl::showAtRecButton (const juce::PopupMenu& menu, std::function<void (RecordingControl&, int)> chosen)
{
    Self self (this);
    window.windowEffects().showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&window.recordButton()),
                                        [self, chosen = std::move (chosen)] (int chosenId)
                                        {
                                            if (auto* me = self.get())
                                                chosen (*me, chosenId);
                                        });
}

void RecordingControl::showIdleMenu()
{
    const auto current = folder();
    const auto fallback = defaultFolder();
    const auto chosen = settings != nullptr ? settings->getValue ("recordingsFolder") : juce::String();

    recmenu::IdleState state;
    state.ownFolder = ! current.getFullPathName().equalsIgnoreCase (fallback.getFullPathName());
    state.folderText = state.ownFolder ? current.getFullPathName() : juce::String (recmenu::defaultFolderText);
    state.chosenFolderMissing = chosen.isNotEmpty() && ! (juce::File::isAbsolutePath (chosen) && juce::File (chosen).isDirectory());
    state.armed = armedChannelCount (engine);

    showAtRecButton (recmenu::idleMenu (state), [] (RecordingControl& me, int chosenId)
    {
        switch (chosenId)
        {
            case recmenu::recordAll:      me.start (true); break;
            case recmenu::recordMainOnly: me.start (false); break;
            case recmenu::armAll:         me.armEveryChannel (true); break;
            case recmenu::disarmAll:      me.armEveryChannel (false); break;
            case recmenu::showFolder:     me.reveal (me.folder()); break;
            case recmenu::chooseFolder:   me.chooseFolder(); break;
            case recmenu::backToDefault:
                if (me.settings != nullptr)
                    me.settings->removeValue ("recordingsFolder");
                me.window.recordingBanner().show (RouteBanner::brass, juce::String ("Recordings are saved in ") + recmenu::defaultFolderText, {}, {}, 6);
                break;
            default: break;
        }
    });
}

void RecordingControl::showRunningMenu()
{
    const juce::String saveFolder (engine.recording.savedFolder);
    showAtRecButton (recmenu::runningMenu (saveFolder), [] (RecordingControl& me, int chosenId)
    {
        switch (chosenId)
        {
            case recmenu::saveSoFar:      me.saveSoFar(); break;
            case recmenu::saveAs:         me.saveAs(); break;
            case recmenu::addMarker:      me.addMarker(); break;
            case recmenu::stopTake:       me.askToStop(); break;
            case recmenu::showTakeFolder: me.reveal (juce::File (juce::String (me.engine.recording.savedFolder))); break;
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
    Self self (this);
    window.windowEffects().chooseFile (request, [self] (const juce::File& chosen)
    {
        auto* me = self.get();
        if (me == nullptr || chosen == juce::File() || ! chosen.isDirectory())
            return;
        if (me->settings != nullptr)
            me->settings->setValue ("recordingsFolder", chosen.getFullPathName());
        me->window.recordingBanner().show (RouteBanner::green, "Recordings are saved in " + chosen.getFileName(), chosen.getFullPathName(), {}, 6);
    });
}

//==============================================================================
// A take the last run cut short

void RecordingControl::finishInterrupted()
{
    if (settings == nullptr)
        return;
    const auto take = shell::finishInterruptedRecordings (*settings, engine.recording);
    if (take.folder == juce::File())
        return;

    lastTake = take.folder;
    Self self (this);
    window.recordingBanner().show (RouteBanner::amber, interruptedTitle, take.summary + " Recording again in a new take.",
                                   { showFilesAction (self, take.folder) }, 0, notices::Kind::takeEnded);

    const bool multitrack = take.multitrack;
    window.windowEffects().afterDelay (1500, [self, multitrack, take]
    {
        // A take the user started meanwhile is theirs; do not stack another.
        if (auto* me = self.get(); me != nullptr && ! me->engine.recording.isTakeRunning())
            me->recordAgain (take, multitrack);
    });
}

void RecordingControl::recordAgain (const shell::InterruptedTake& take, bool multitrack)
{
    // Without the take's own index, its mode with what is armed now is all
    // there is to go on.
    if (take.recorded.empty())
    {
        start (multitrack, StartedBy::launchRepair);
        return;
    }
    // The take goes on with the tracks it had, whatever the session that
    // came back after the crash has armed: the restored session can be older
    // than the take.
    const auto again = cindral::recordAgain (take.recorded, engine.numInputs.load());
    if (! beginTake (multitrack, StartedBy::launchRepair, &again.sources) || again.leftOut.empty())
        return;

    juce::StringArray names;
    for (const auto& name : again.leftOut)
        names.add (juce::String (name));
    // What the new take lacks comes first: a one-line banner cuts its end.
    const auto detail = "Recording again in a new take, without " + names.joinIntoString (", ")
                      + (names.size() == 1 ? ": its input is" : ": their inputs are") + " not on this audio device. " + take.summary;
    window.recordingBanner().show (RouteBanner::amber, interruptedTitle, detail.trimEnd(),
                                   { showFilesAction (Self (this), take.folder) }, 0, notices::Kind::takeEnded);
}
} // namespace cindral
