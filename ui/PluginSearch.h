#pragma once

#include "model/ChainPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
/** The add-plug-in panel, shown in a call-out box from an insert slot: the
    installed effects grouped by maker (the maker's own first, the recently
    used on top) and the chain presets that fit, narrowed as the user types.
    A click or Return reports the choice; the panel places nothing itself.
    Message thread only. */
class PluginSearch : public juce::Component,
                     public juce::ListBoxModel
{
public:
    /** One line of the list. */
    struct Row
    {
        enum Kind : int { header = 0, plugin = 1, preset = 2 };
        int kind = header;
        juce::String title, subtitle;
        int index = -1;  ///< into `plugins` (plug-ins) or `presets` (presets); -1 for headers
    };

    /** The search box: arrows move the selection, Return chooses, Escape closes. */
    class SearchBox : public juce::TextEditor
    {
    public:
        explicit SearchBox (PluginSearch& owner) : panel (owner) {}
        bool keyPressed (const juce::KeyPress&) override;

    private:
        PluginSearch& panel;
    };

    PluginSearch (const juce::String& title, juce::Array<juce::PluginDescription> plugins,
                  juce::Array<juce::PluginDescription> recent, std::vector<chainpresets::Preset> presets);
    ~PluginSearch() override;

    std::function<void (const juce::PluginDescription&)> onPlugin;
    std::function<void (const chainpresets::Preset&)> onPreset;
    std::function<void()> onManage;

    juce::String title;
    juce::Array<juce::PluginDescription> plugins;
    juce::Array<juce::PluginDescription> recent;   ///< most recent first
    std::vector<chainpresets::Preset> presets;
    std::vector<Row> rows;
    std::unique_ptr<SearchBox> search;
    juce::ListBox list { "plugins", this };
    juce::TextButton manageButton { "Plugin manager / scan..." };

    /** Rows for the search box's text; selects the best match. */
    void rebuild();
    /** Reports the row's plug-in or preset and closes the box; nothing for
        headers and indices outside the rows. */
    void choose (int row);

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    //==============================================================================
    // What the panel decides, as pure functions for tests and the benchmark.

    /** The rows for `query` (already trimmed). */
    static std::vector<Row> rowsFor (const juce::String& query, const juce::Array<juce::PluginDescription>& plugins,
                                     const juce::Array<juce::PluginDescription>& recent,
                                     const std::vector<chainpresets::Preset>& presets);
    /** Name, maker, category, format ("AU" for AudioUnit) and descriptive name. */
    static juce::String searchTextOf (const juce::PluginDescription&);
    /** Every space-separated word of `query` occurs in `text`, ignoring case. */
    static bool matches (const juce::String& query, const juce::String& text);
    /** "Maker  ·  VST3  ·  EQ": the maker only when asked. */
    static juce::String subtitleOf (const juce::PluginDescription&, bool withMaker);
    /** True for the maker's own plug-ins. */
    static bool isOwn (const juce::PluginDescription&);
    /** The next plug-in or preset row from `selected` going up (-1) or down
        (+1), or `selected` when there is none that way. With nothing selected,
        up starts below the last row and down from the first. */
    static int stepSelection (const std::vector<Row>& rows, int selected, int direction);

private:
    void dismissBox();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginSearch)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSearch)
};
} // namespace cindral
