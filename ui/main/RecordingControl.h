#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class MainComponent;

/** Recording control as the main window drives the engine's one recording:
    starting and stopping takes, the pending list, the recordings folder, the
    REC button's two menus, "Save as..." for a running take, the launch
    repair of a take the last run cut short, and the status and record
    meters the top bar, the banner and the strips show.

    The window owns one and forwards its recording operations here; this
    part keeps what only recording needs to remember. It reaches the
    engine, the settings, the banner and the window's effects through the
    window, since tests put their own effects in place after construction.
    Message thread only. */
class RecordingControl
{
public:
    explicit RecordingControl (MainComponent& window);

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
    MainComponent& main;
    juce::File lastTake;
    bool lastMultitrack = true;
    juce::uint64 lagFramesShown = 0;
    bool writeFailureShown = false;   ///< the running take's write failure has had its banner

    void armEveryChannel (bool armed);
    void saveSoFar();
    void showReadyBanner (const juce::String& result);
    void showWriteFailure (const juce::String& title, const juce::String& detail, bool takeEnded);
    /** Shows a menu at REC; a choice goes to `chosen` while the window lives. */
    void showAtRecButton (const juce::PopupMenu& menu, std::function<void (MainComponent&, int chosenId)> chosen);

    JUCE_DECLARE_NON_COPYABLE (RecordingControl)
};
} // namespace cindral
