// Recording control as the main window drives the engine's one recording:
// starting and stopping takes, the pending list, the recordings folder, the
// REC button's two menus and the status the top bar and the banner show.

#include "ui/main/MainComponent.h"

#include "app/core/RecordingRecovery.h"
#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/main/RecordMenus.h"

namespace cindral
{
namespace
{
    using Self = juce::Component::SafePointer<MainComponent>;

    const char* const interruptedTitle = "The last recording was cut short and has been repaired";

    void reveal (MainComponent& main, const juce::File& folder)
    {
        main.windowEffects().revealFolder (folder);
    }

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

    void armEveryChannel (MainComponent& main, bool armed)
    {
        const int count = main.engine.activeChannelCount.load();
        for (int i = 0; i < count; ++i)
            main.engine.channels[(size_t) i]->armed.store (armed);
        for (auto* strip : main.strips)
            strip->updateMeter();
    }

    void saveSoFar (MainComponent& main)
    {
        std::string error;
        if (main.engine.recording.save (error))
        {
            halvo::telemetry::Session::get().count ("record_save");
            main.banner.show (RouteBanner::brass, "Saving the recording so far...", "Still recording.", {}, 4);
        }
        else
        {
            main.banner.show (RouteBanner::amber, "Could not save the recording", juce::String (error), {}, 8);
        }
    }
} // namespace

//==============================================================================
// Folders and the pending list

juce::File MainComponent::defaultRecordingsFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Pondera").getChildFile ("Recordings");
}

juce::File MainComponent::recordingsFolder() const
{
    const auto path = context.userSettings != nullptr ? context.userSettings->getValue ("recordingsFolder") : juce::String();
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);
    // A chosen folder on a drive that is unplugged falls back without
    // forgetting the choice: takes go there again once it is back.
    const auto fallback = defaultRecordingsFolder();
    fallback.createDirectory();
    return fallback;
}

void MainComponent::addPendingRecording (const juce::File& folder)
{
    if (auto* s = context.userSettings)
        shell::addPendingRecording (*s, folder);
}

//==============================================================================
// Starting and stopping

void MainComponent::startRecording (bool multitrack)
{
    if (! multitrack && engine.mainBus.input.load() == -1)
    {
        Self self (this);
        effects->ask ({ "Main L/R has no input",
                        "Main is off, so a recording of the main mix would be silent. Record every armed channel instead?",
                        { "Record the channels", "Cancel" } },
                      [self] (int button)
                      {
                          if (button == 0 && self != nullptr)
                              self->startRecording (true);
                      });
        return;
    }

    lastRecordMultitrack = multitrack;
    const auto takeName = sessionFile.existsAsFile() ? sessionFile.getFileNameWithoutExtension() : juce::String ("Pondera");
    const auto folder = recmenu::freeChild (recordingsFolder(), recmenu::takeFolderName (takeName, effects->localTime()));

    juce::String error;
    if (! engine.startRecording (folder, multitrack, takeName, error))
    {
        effects->showMessage ("Could not start recording", error);
        return;
    }

    halvo::telemetry::Session::get().count (multitrack ? "record_multitrack" : "record_start");
    if (auto* s = context.userSettings)
    {
        // Left behind by a crash, this names the take the next launch repairs.
        s->setValue ("recording.active", folder.getFullPathName());
        s->setValue ("recording.multitrack", multitrack);
        s->saveIfNeeded();
    }
    updateRecordingStatus();
}

void MainComponent::askToStopRecording()
{
    Self self (this);
    effects->ask ({ "Stop recording?", "The files are safe either way; stopping closes them and writes the scene markers.",
                    { "Stop recording", "Keep recording" } },
                  [self] (int button)
                  {
                      if (button == 0 && self != nullptr)
                          self->stopRecordingNow();
                  });
}

void MainComponent::toggleRecording()
{
    if (engine.recording.isTakeRunning())
        askToStopRecording();
    else
        startRecording (lastRecordMultitrack);
}

void MainComponent::stopRecordingNow()
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
        return;
    const juce::File take (juce::String (rec.folder));
    lastTakeFolder = juce::File (juce::String (rec.savedFolder));
    rec.stop();
    addPendingRecording (take);
    if (auto* s = context.userSettings)
    {
        s->removeValue ("recording.active");
        s->saveIfNeeded();
    }
    updateRecordingStatus();
}

void MainComponent::addMarker()
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
    {
        banner.show (RouteBanner::brass, "Not recording", "A marker goes into a recording.", {}, 3);
        return;
    }
    rec.addMarker (("Marker " + juce::String ((int) rec.markers.size() + 1)).toStdString());
    banner.show (RouteBanner::brass, "Marker " + juce::String ((int) rec.markers.size()) + " added", {}, {}, 3);
}

//==============================================================================
// Status

void MainComponent::updateRecordingStatus()
{
    auto& rec = engine.recording;
    if (const auto notice = rec.takeNotice(); ! notice.empty())
        banner.show (RouteBanner::amber, "Recording", juce::String (notice), {}, 0);

    if (rec.isTakeRunning())
    {
        const auto stats = rec.recorder.getStats();
        const auto failure = recmenu::writeFailureNotice (stats);
        topBar.setRecording (true, failure.allFailed ? juce::String ("Not saving") : recmenu::elapsedLabel (stats.framesCaptured, stats.sampleRate),
                             false, failure.any ? failure.title + ". " + failure.detail : juce::String());
        if (failure.any && ! writeFailureShown)
        {
            // Kept until closed: a take that no longer reaches the drive must
            // not pass as one that does.
            writeFailureShown = true;
            Self self (this);
            const juce::File folder (juce::String (rec.savedFolder));
            banner.show (RouteBanner::amber, failure.title, failure.detail,
                         { { "Show the files", [self, folder]
                             {
                                 if (self != nullptr)
                                     reveal (*self, folder);
                             } } },
                         0);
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
    topBar.setRecording (false, {}, busy);
    std::string result;
    if (busy || ! rec.takeJobResult (result))
        return;

    if (auto* s = context.userSettings)
        s->removeValue ("recording.pending");
    // The launch repair's banner already names the take it finished and shows
    // its files; replacing it would leave the user never told that the take
    // was cut short, nor that recording began again on its own.
    const bool repairOnScreen = banner.isVisible() && banner.getTitle() == interruptedTitle;
    if (result.empty() || result == "ok")
    {
        if (repairOnScreen)
            return;
        // A lost device's banner offers the files already, and must stay.
        const bool lossShown = deviceRouting.lostDevice().isNotEmpty() && banner.isVisible() && banner.getTitle().startsWith ("Lost ");
        if (lastTakeFolder != juce::File() && lastTakeFolder.isDirectory() && ! lossShown)
        {
            Self self (this);
            const auto folder = lastTakeFolder;
            banner.show (RouteBanner::green, "The recording is ready", folder.getFileName(),
                         { { "Show the files", [self, folder]
                             {
                                 if (self != nullptr)
                                     reveal (*self, folder);
                             } } },
                         12);
        }
        return;
    }
    banner.show (RouteBanner::amber, repairOnScreen ? "The last recording was cut short and needs a look" : "The recording needs a look",
                 juce::String (result), {}, 0);
}

//==============================================================================
// The REC button's menus

void MainComponent::showRecordMenu()
{
    const auto folder = recordingsFolder();
    const auto fallback = defaultRecordingsFolder();
    const auto chosen = context.userSettings != nullptr ? context.userSettings->getValue ("recordingsFolder") : juce::String();

    recmenu::IdleState state;
    state.ownFolder = ! folder.getFullPathName().equalsIgnoreCase (fallback.getFullPathName());
    state.folderText = state.ownFolder ? folder.getFullPathName() : juce::String (recmenu::defaultFolderText);
    state.chosenFolderMissing = chosen.isNotEmpty() && ! (juce::File::isAbsolutePath (chosen) && juce::File (chosen).isDirectory());
    state.armed = armedChannelCount (engine);

    Self self (this);
    effects->showMenu (recmenu::idleMenu (state), juce::PopupMenu::Options().withTargetComponent (&topBar.recButton),
                       [self] (int chosenId)
                       {
                           if (self == nullptr)
                               return;
                           auto& me = *self;
                           switch (chosenId)
                           {
                               case recmenu::recordAll:      me.startRecording (true); break;
                               case recmenu::recordMainOnly: me.startRecording (false); break;
                               case recmenu::armAll:         armEveryChannel (me, true); break;
                               case recmenu::disarmAll:      armEveryChannel (me, false); break;
                               case recmenu::showFolder:     reveal (me, me.recordingsFolder()); break;
                               case recmenu::chooseFolder:   me.chooseRecordingsFolder(); break;
                               case recmenu::backToDefault:
                                   if (auto* s = me.context.userSettings)
                                       s->removeValue ("recordingsFolder");
                                   me.banner.show (RouteBanner::brass, juce::String ("Recordings are saved in ") + recmenu::defaultFolderText, {}, {}, 6);
                                   break;
                               default: break;
                           }
                       });
}

void MainComponent::showRecordingMenu()
{
    const juce::String saveFolder (engine.recording.savedFolder);
    Self self (this);
    effects->showMenu (recmenu::runningMenu (saveFolder), juce::PopupMenu::Options().withTargetComponent (&topBar.recButton),
                       [self] (int chosenId)
                       {
                           if (self == nullptr)
                               return;
                           auto& me = *self;
                           switch (chosenId)
                           {
                               case recmenu::saveSoFar:      saveSoFar (me); break;
                               case recmenu::saveAs:         me.saveRecordingAs(); break;
                               case recmenu::addMarker:      me.addMarker(); break;
                               case recmenu::stopTake:       me.askToStopRecording(); break;
                               case recmenu::showTakeFolder: reveal (me, juce::File (juce::String (me.engine.recording.savedFolder))); break;
                               default: break;
                           }
                       });
}

void MainComponent::chooseRecordingsFolder()
{
    WindowEffects::FileRequest request;
    request.title = "Choose where Pondera saves its recordings";
    request.initial = recordingsFolder();
    request.folders = true;
    Self self (this);
    effects->chooseFile (request, [self] (const juce::File& chosen)
    {
        if (self == nullptr || chosen == juce::File() || ! chosen.isDirectory())
            return;
        if (auto* s = self->context.userSettings)
            s->setValue ("recordingsFolder", chosen.getFullPathName());
        self->banner.show (RouteBanner::green, "Recordings are saved in " + chosen.getFileName(), chosen.getFullPathName(), {}, 6);
    });
}

//==============================================================================
// A take the last run cut short

void MainComponent::finishInterruptedRecordings()
{
    if (context.userSettings == nullptr)
        return;
    const auto take = shell::finishInterruptedRecordings (*context.userSettings, engine.recording);
    if (take.folder == juce::File())
        return;

    lastTakeFolder = take.folder;
    Self self (this);
    const auto folder = take.folder;
    banner.show (RouteBanner::amber, interruptedTitle,
                 take.summary + " Recording again in a new take.",
                 { { "Show the files", [self, folder]
                     {
                         if (self != nullptr)
                             reveal (*self, folder);
                     } } },
                 0);

    const bool multitrack = take.multitrack;
    effects->afterDelay (1500, [self, multitrack]
    {
        // A take the user started meanwhile is theirs; do not stack another.
        if (self != nullptr && ! self->engine.recording.isTakeRunning())
            self->startRecording (multitrack);
    });
}
} // namespace cindral
