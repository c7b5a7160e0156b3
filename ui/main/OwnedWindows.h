#pragma once

#include "ui/PluginWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace cindral
{
class AudioEngine;
class InsertChain;
class InsertSlot;
class WindowEffects;

/** The windows the main window opens and must close before the engine goes:
    plug-in editors and the plug-in manager, and every other window of its
    own (set-up dialogs, desk and remote windows), kept so that they can be
    closed at once.

    An in-process plug-in's editor lives in a PluginWindow kept here, one
    per slot; a sandboxed plug-in's editor lives in its worker, which is only
    asked to show or hide it. The main window owns one of these and forwards
    its editor operations here; what the windows need of it comes through
    Window. Message thread only. */
class OwnedWindows
{
public:
    /** What the windows opened here need of the main window. */
    class Window
    {
    public:
        virtual ~Window() = default;
        /** Where windows and deferred work go (tests swap it after construction). */
        virtual WindowEffects& windowEffects() = 0;
        /** The component a new window centres over. */
        virtual juce::Component& centreWindowsOver() = 0;
        /** Every strip draws its insert slots again (an editor opened or closed). */
        virtual void refreshInsertRows() = 0;
        /** The sidechain picker of the plug-in in a slot, pointing at `from` (screen). */
        virtual void insertSidechain (int chainId, int slot, juce::Rectangle<int> from) = 0;
    };

    /** `settings` may be null; `dataFolder` holds the plug-in scan's marker. */
    OwnedWindows (Window& window, AudioEngine& engine, const juce::File& dataFolder, juce::PropertiesFile* settings);

    //==============================================================================
    // Plug-in editors
    /** Shows the editor of the plug-in in a slot, creating its window when needed. */
    void open (int chainId, int slot);
    /** Shows the editor when it is not showing, closes it when it is. */
    void toggle (int chainId, int slot);
    /** Closes the slot's editor window, if it has one, and redraws the slots. */
    void close (InsertSlot* slot);
    /** Closes the editor of every plug-in in the chain. */
    void closeAllOf (InsertChain& chain);
    /** Closes every editor window and redraws the slots (before the mix is replaced or rebuilt). */
    void closeAll();
    /** Lets every editor window go without redrawing anything (the window is going). */
    void forgetAll();

    /** The slots whose editors have a window here, in no set order. */
    std::vector<InsertSlot*> openSlots() const;
    /** The editor window of a slot, or null. */
    PluginWindow* windowFor (const InsertSlot* slot) const;
    size_t openCount() const { return editors.size(); }
    bool noneOpen() const { return editors.empty(); }
    /** Takes `window` as the editor window of `slot`, as open() keeps one;
        it goes as open() windows go. */
    void adopt (InsertSlot* slot, std::unique_ptr<PluginWindow> window);

    //==============================================================================
    // The plug-in manager and the other windows of the window's own
    /** Opens the one plug-in manager window, or brings it to the front. */
    void showPluginManager();
    /** Remembers a window of its own the main window opened, for closeLaunched(). */
    void keepLaunched (juce::Component* window);
    /** Deletes, at once, every window kept by keepLaunched() that is still
        open. They show the engine, the device manager and the main window's
        parts, and must go before any of those does (quitting, closing the window). */
    void closeLaunched();

private:
    Window& owner;
    AudioEngine& engine;
    const juce::File dataFolder;
    juce::PropertiesFile* const settings;
    std::map<InsertSlot*, std::unique_ptr<PluginWindow>> editors;
    /** The windows of their own the main window opened, while they are open. */
    juce::Array<juce::Component::SafePointer<juce::Component>> launchedWindows;
    /** The one plug-in manager window, while it is open. */
    juce::Component::SafePointer<juce::Component> pluginManagerWindow;

    /** What the sidechain bar above a plug-in's editor does, for as long as this lives. */
    SidechainHooks sidechainHooks (InsertSlot* slot);

    JUCE_DECLARE_WEAK_REFERENCEABLE (OwnedWindows)
    JUCE_DECLARE_NON_COPYABLE (OwnedWindows)
};
} // namespace cindral
