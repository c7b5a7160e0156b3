#pragma once

#include "ui/userkeys/MixScan.h"
#include "ui/userkeys/UserKeyEditor.h"

#include <functional>
#include <set>

namespace cindral
{
/** The plug-ins a key switches (kind 0) or the delays whose time it sets
    (kinds 1 and 4), grouped by channel, mix and Main L/R. A group of one
    plug-in is a single row; larger groups open and close. Message thread. */
class UserKeyEditor::List : public juce::Component
{
public:
    /** Its note menu shows through `effects`. */
    List (AudioEngine& engine, int key, WindowEffects& effects);
    ~List() override;

    using Item = userkeys::PluginRef;
    using Group = userkeys::PluginGroup;

    struct Row
    {
        int type = 0;    ///< 0 group header, 1 plug-in row, 2 a group of one plug-in
        int group = 0;
        int item = -1;
    };

    /** The list afresh from the engine; with `openChosen` the groups holding
        chosen plug-ins open as well. */
    void rebuild (bool openChosen);

    /** Rows and height from the groups, the open ones and the filter. */
    void layout();

    /** Chooses or drops one plug-in for the key (no repaint, no onChange). */
    void setOne (const Item& item, bool on);

    /** Whether the key has chosen the plug-in. */
    bool isChosen (const Item& item) const;

    /** "Close all" once every group of two or more is open. */
    bool allOpen() const;
    void openAll (bool open);

    void setFilter (const juce::String& text);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void paintBox (juce::Graphics& g, juce::Rectangle<float> box, int state) const;
    /** A group's header row, a group of one plug-in, one plug-in of an open group. */
    void paintGroupHeader (juce::Graphics& g, const Group& group, juce::Rectangle<int> row, bool open) const;
    void paintSingleRow (juce::Graphics& g, const Group& group, const Item& item, juce::Rectangle<int> row) const;
    void paintPluginRow (juce::Graphics& g, const Item& item, juce::Rectangle<int> row) const;
    void paintTapBits (juce::Graphics& g, const Item& item, juce::Rectangle<int> row) const;

    /** Row heights: headers and single rows 34, plug-in rows 28. */
    static int heightOf (const Row& row) noexcept { return row.type == 1 ? 28 : 34; }

    /** The row index under a y position, or -1. */
    int rowAt (int y) const;

    std::function<void()> onChange;
    std::function<void (const juce::String&)> onProblem;

    /** Shows the note value menu for a delay; tests replace it with their own choice. */
    std::function<void (const juce::String& uid, juce::Rectangle<int> screenArea)> showNoteMenu;

    /** Sets the note of the key's delay for `uid` and sends the tempo. */
    void chooseNote (const juce::String& uid, int menuIndex);

    std::vector<Item> items;
    std::vector<Group> groups;
    std::vector<Row> rows;
    std::set<int> openGroups;
    juce::String filter;

private:
    UserKey& key() const;
    bool tapKind() const;
    bool matches (const Group& g, const Item& item) const;
    void defaultNoteMenu (const juce::String& uid, juce::Rectangle<int> screenArea);

    AudioEngine& engine;
    WindowEffects& effects;
    const int keyIndex;

    JUCE_DECLARE_WEAK_REFERENCEABLE (List)
    JUCE_DECLARE_NON_COPYABLE (List)
};
} // namespace cindral
