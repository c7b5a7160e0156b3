#pragma once

#include "ui/RouteBanner.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace cindral
{
class AudioEngine;
class WindowEffects;

/** Sessions as the main window handles them: which file is current, Save,
    Save as, New, Open and loading a file, the recent list, the autosave,
    and the one-step Undo of the last change of the channel structure. The
    document itself is the session model's; here is what the user is asked
    and told, and what is counted.

    The window owns one and forwards its session operations here. The
    engine, the settings and the data folder are handed over once; what it
    needs of the window's views and effects comes through Window. Message
    thread only. */
class SessionControl
{
public:
    /** What the session part needs of the window whose mix it saves and replaces. */
    class Window
    {
    public:
        virtual ~Window() = default;
        /** Where questions, messages and file choosers go, as of now (tests put a recorder in place after construction). */
        virtual WindowEffects& windowEffects() = 0;
        /** Closes every plug-in editor and window that belongs to the mix about to be replaced. */
        virtual void closeEditorsBeforeReplacing() = 0;
        /** A cleared mix is in place: routes it by the routing mode, without a banner, and rebuilds the views. */
        virtual void followNewMix() = 0;
        /** An opened session is in place with its own routing, so none by mode is owed: rebuilds the views. */
        virtual void followOpenedMix() = 0;
        /** The channels changed: clears their selection and brings the strips and the routing memory in line. */
        virtual void followChannelStructure() = 0;
        /** Keeps the current device's routing before the autosave captures the mix. */
        virtual void rememberCurrentRouting() = 0;
        /** Shows a message in the window's banner for `seconds` (0: until closed). */
        virtual void tell (RouteBanner::Tone tone, const juce::String& title, const juce::String& detail, int seconds) = 0;
        /** Shows `title` in the green banner for `seconds`, with one "Undo" button that runs `undo`. */
        virtual void offerChannelUndo (const juce::String& title, const juce::String& detail, std::function<void()> undo,
                                       int seconds) = 0;
        /** Whether the banner still shows `title` with its one button. */
        virtual bool bannerOffersChannelUndo (const juce::String& title) const = 0;
        /** Hides the banner, whatever it shows by now, as its own time-out does. */
        virtual void hideChannelUndoBanner() = 0;
    };

    /** `settings` may be null (no settings file: nothing is remembered). */
    SessionControl (Window& window, AudioEngine& engine, juce::PropertiesFile* settings, const juce::File& dataFolder);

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
    Window& window;
    AudioEngine& engine;
    juce::PropertiesFile* const settings;
    /** Where the autosave goes. */
    const juce::File dataFolder;
    juce::File current;
    bool autosaveFailureShown = false;
    bool autosaveWrittenThisRun = false;
    /** The snapshot the Undo banner of the last channel change holds; the
        banner's action owns it. */
    std::weak_ptr<juce::ValueTree> channelUndo;
    juce::String channelUndoTitle;

    JUCE_DECLARE_NON_COPYABLE (SessionControl)
    // The answers of questions and choosers come later: they reach the part
    // through this, and do nothing once the window is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (SessionControl)
};
} // namespace cindral
