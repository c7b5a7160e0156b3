#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cindral
{
/** The desktop window of one in-process plug-in's editor. It never deletes
    itself: the close button asks the owner, through `onClose`, and the owner
    deletes the window. Message thread only. */
class PluginWindow : public juce::DocumentWindow
{
public:
    /** `title`: the chain's name, "  ·  " and the plug-in's name. */
    explicit PluginWindow (const juce::String& title);
    /** Deletes the content (the editor) before anything else goes. */
    ~PluginWindow() override;

    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};

/** What the sidechain bar above an editor asks of its owner. */
struct SidechainHooks
{
    /** True while the slot has at least one sidechain key. */
    std::function<bool()> isOn;
    /** Opens the sidechain picker at the button's screen bounds. */
    std::function<void (juce::Rectangle<int>)> onSidechain;
};

/** The plug-in's own editor, or the generic parameter editor when it offers
    none. Null while the plug-in already has an editor open elsewhere. */
std::unique_ptr<juce::AudioProcessorEditor> createPluginEditor (juce::AudioProcessor& plugin);

/** The editor under a 34 px bar whose "SIDECHAIN" button shows whether the
    slot is keyed (checked every 250 ms) and opens the picker. The bar is at
    least 300 px wide and follows the editor's size. Null for a null editor. */
std::unique_ptr<juce::Component> createSidechainBar (std::unique_ptr<juce::AudioProcessorEditor> editor, SidechainHooks hooks);

/** Puts the editor into the window and shows it: native title bar; with
    `sidechain` the editor sits under the sidechain bar and the window keeps
    its size; without, the window resizes exactly when the editor does (no
    corner resizer). Not always on top, centred on the screen, visible.
    A null editor leaves the window as it is. */
void showEditor (PluginWindow& window, std::unique_ptr<juce::AudioProcessorEditor> editor, const SidechainHooks* sidechain);
} // namespace cindral
