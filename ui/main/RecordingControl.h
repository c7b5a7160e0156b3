#pragma once

#include "app/core/RecordingRecovery.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace cindral
{
class AudioEngine;
class RouteBanner;
class WindowEffects;

/** Recording control as the main window drives the engine's one recording:
    starting and stopping takes, the pending list, the recordings folder, the
    REC button's two menus, "Save as..." for a running take, the launch
    repair of a take the last run cut short, and the status and record
    meters the top bar, the banner and the strips show.

    The window owns one and forwards its recording operations here; this
    part keeps what only recording needs to remember. The engine and the
    settings are the window's for its whole life and come in at
    construction; what recording shows in the window, and the effects
    (which tests put in place after construction), it asks of Window each
    time. Message thread only. */
class RecordingControl
{
public:
    /** A strip's record meter: a peak below 0 hides it. */
    struct RecordLevel
    {
        float peak = -1.0f;
        bool clipped = false;
    };

    /** What recording needs of the window it records for. */
    class Window
    {
    public:
        virtual ~Window() = default;
        /** Where menus, questions, file choosers, reveals and delays go, as of now. */
        virtual WindowEffects& windowEffects() = 0;
        /** The banner that tells of takes: started, failing, ready, repaired. */
        virtual RouteBanner& recordingBanner() = 0;
        /** Shows REC's state in the top bar (TopBar::setRecording). */
        virtual void showRecordingState (bool recording, const juce::String& label, bool finishing, const juce::String& trouble) = 0;
        /** The REC button, where the REC menus point. */
        virtual juce::Component& recordButton() = 0;
        /** Shows the box that reports a take needing a look; `showFiles` may be empty (no button). */
        virtual void showTakeReport (const juce::String& title, const juce::String& text, std::function<void()> showFiles) = 0;
        /** Hides that box. */
        virtual void hideTakeReport() = 0;
        /** The channels the strips show, in strip order. */
        virtual std::vector<int> recordStripChannels() const = 0;
        /** Shows the strips' record meters, `levels` in strip order. */
        virtual void showRecordLevels (const std::vector<RecordLevel>& levels) = 0;
        /** Redraws the strips after channels were armed or disarmed. */
        virtual void recordArmingChanged() = 0;
        /** The current session's file, whose name a take carries (none while untitled). */
        virtual juce::File takeSessionFile() const = 0;
        /** Whether the open audio device was lost, until it is back or another is chosen. */
        virtual bool recordingDeviceLost() const = 0;
    };

    /** `settings` may be null (no settings file: no chosen folder, no pending list, no launch repair). */
    RecordingControl (Window& window, AudioEngine& engine, juce::PropertiesFile* settings)
        : window (window), engine (engine), settings (settings)
    {
    }

    //==============================================================================
    // Takes
    /** Who starts a take: a take the user starts ends the notice of the
        take before; the launch repair's own restart leaves it on screen. */
    enum class StartedBy
    {
        user,
        launchRepair
    };
    /** Starts a take of the main mix, plus every armed channel when `multitrack`. */
    void start (bool multitrack, StartedBy who = StartedBy::user);
    /** Asks "Stop recording?" and stops on confirmation. */
    void askToStop();
    /** Starts a take in the mode asked last, or asks to stop the one running. */
    void toggle();
    /** Stops the running take at once; its folder becomes the last take's. */
    void stopNow();
    /** As stopNow(), for a take whose device has gone: the window does not
        wait for the writer, which finishes the files on its own. */
    void stopAfterDeviceLoss();
    /** Adds "Marker n" to the running take and says so in the banner. */
    void addMarker();
    /** "Save as..." for the running take: moves or redirects it to a chosen folder. */
    void saveAs();
    /** Repairs a take the last run left open, says so and records again in its mode. */
    void finishInterrupted();

    //==============================================================================
    // Folders and the pending list
    juce::File folder() const;
    juce::File defaultFolder() const;
    void addPending (const juce::File& takeFolder);
    void chooseFolder();
    /** Shows a folder in the file manager (tests record it instead). */
    void reveal (const juce::File& folder);

    //==============================================================================
    // The REC button's menus, status and meters
    /** The menu REC shows while no take runs. */
    void showIdleMenu();
    /** The menu REC shows during a take. */
    void showRunningMenu();
    /** The top bar's REC state and the banners of a take (failure, lag, ready). */
    void updateStatus();
    /** The strips' record meters, and the sources' metering while any channel is armed. */
    void updateMeters();

    //==============================================================================
    /** The folder of the take stopped last (or repaired at launch), or none. */
    juce::File lastTakeFolder() const { return lastTake; }
    /** Whether toggle() starts a multitrack take: the mode asked last. */
    bool multitrackNext() const { return lastMultitrack; }
    /** Sets the mode toggle() starts a take in, as if it had been asked last. */
    void setMultitrackNext (bool multitrack) { lastMultitrack = multitrack; }

private:
    Window& window;
    AudioEngine& engine;
    juce::PropertiesFile* const settings;
    juce::File lastTake;
    bool lastMultitrack = true;
    juce::uint64 lagFramesShown = 0;
    bool writeFailureShown = false;   ///< the running take's write failure has had its banner

    /** Starts a take of `sources`, or of the main mix and (when `multitrack`)
        the armed channels when null; false when it did not start (told). */
    bool beginTake (bool multitrack, StartedBy who, const std::vector<Recording::Source>* sources);
    /** The take after one the last run cut short: what that one recorded,
        saying which of its tracks this device cannot record. */
    void recordAgain (const shell::InterruptedTake& take, bool multitrack);
    void endTake (bool deviceGone);
    void armEveryChannel (bool armed);
    void saveSoFar();
    void showReadyBanner (const juce::String& result);
    void showWriteFailure (const juce::String& title, const juce::String& detail, bool takeEnded);
    /** Shows a menu at REC; a choice goes to `chosen` while this part lives. */
    void showAtRecButton (const juce::PopupMenu& menu, std::function<void (RecordingControl&, int chosenId)> chosen);
    /** Moves or redirects the running take to `target` once the job thread is idle, looking again meanwhile. */
    void saveTakeTo (const juce::File& target, int waitedMs);

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingControl)
    JUCE_DECLARE_NON_COPYABLE (RecordingControl)
};
} // namespace cindral
