#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace cindral
{
class MainComponent;

/** Sessions as the main window handles them: which file is current, Save,
    Save as, New, Open and loading a file, the recent list, the autosave,
    and the one-step Undo of the last change of the channel structure. The
    document itself is the session model's; here is what the user is asked
    and told, and what is counted.

    The window owns one and forwards its session operations here. It
    reaches the engine, the settings, the banner and the window's effects
    through the window, since tests put their own effects in place after
    construction. Message thread only. */
class SessionControl
{
public:
    explicit SessionControl (MainComponent& window);

    //==============================================================================
    // The current file
    /** The session file Save writes to, or none. */
    juce::File file() const { return current; }
    /** Makes `file` current and stores it in the "sessionFile" setting (none clears it). */
    void setFile (const juce::File& file);
    /** The file the last run had open, as its setting reads; written nowhere. */
    void startWith (const juce::String& storedPath);

    //==============================================================================
    // Files
    /** Save to the current file, or Save as when `asNewFile` is set or there is none yet. */
    void save (bool asNewFile);
    /** Asks, then clears the mix; `done` runs once it is cleared. */
    void newSession (std::function<void()> done);
    /** Chooses a file and loads it; `done` runs once it is loaded. */
    void open (std::function<void()> done);
    /** Reads one session file into the mix; true when it was a session. */
    bool load (const juce::File& file);
    /** The "recentSessions" setting of `settings`, newest first. */
    static juce::StringArray recent (juce::PropertiesFile& settings);
    /** Puts `file` at the front of the recent sessions. */
    void remember (const juce::File& file);
    /** Writes the autosave; a failure is told once a run. */
    void autosave();
    /** Closes what must not outlive the mix before it is replaced wholesale. */
    void mixAboutToBeReplaced();

    //==============================================================================
    // The Undo of the last channel change
    /** The common end of every change of the channel structure: clears the
        channel selection, rebuilds the views and shows the banner whose
        "Undo" puts `before` (a whole captured session) back. */
    void channelsChanged (const juce::String& title, const juce::String& detail, const juce::ValueTree& before);
    /** Hides the Undo banner of the last channel change and forgets its
        snapshot. Called whenever the whole mix is replaced (open, new, quick
        setup, going home), so that Undo never writes an old mix into it. */
    void dropChannelUndo();
    /** Whether the banner still offers the Undo of the last channel change. */
    bool offersChannelUndo() const { return ! channelUndo.expired(); }

private:
    MainComponent& main;
    juce::File current;
    bool autosaveFailureShown = false;
    bool autosaveWrittenThisRun = false;
    /** The snapshot the Undo banner of the last channel change holds; the
        banner's action owns it. */
    std::weak_ptr<juce::ValueTree> channelUndo;
    juce::String channelUndoTitle;

    JUCE_DECLARE_NON_COPYABLE (SessionControl)
};
} // namespace cindral
