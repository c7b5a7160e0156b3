#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace halvo
{
/** The maker's command palette: a dimmed overlay over a window with a search
    field and up to nine menu commands that match what the user types. It
    knows nothing of the application: the owner flattens its menus with
    `collect`, hands the commands over with a Look, and is told which command
    id to run. Message thread only. */
class CommandFinder : public juce::Component,
                      public juce::KeyListener
{
public:
    /** One menu command. */
    struct Command
    {
        juce::String name;      ///< the item's text; trailing "..." shown as "…"
        juce::String path;      ///< the menus above it, joined with " › "
        juce::String shortcut;  ///< the item's shortcut description, may be empty
        int id = 0;
        bool enabled = true;
        bool ticked = false;
    };

    /** Colours and fonts; the product passes its own. */
    struct Look
    {
        juce::Colour scrim { 0x80000000 }, panel { 0xff171614 }, edge { 0xff3a362f }, line { 0xff2a2824 },
                     text { 0xffeee9e0 }, text2 { 0xffa39b8e }, text3 { 0xff8c857a }, disabled { 0xff6b655c },
                     accent { 0xffe8c06a }, highlight { 0xff2a2213 };
        juce::Font font { 14.0f };
        juce::Font smallFont { 11.5f };
    };

    /** The rows listed at most. */
    static constexpr int maxShown = 9;
    static constexpr int rowHeight = 40;

    CommandFinder (std::vector<Command> commands, Look look);
    ~CommandFinder() override;

    /** Appends every command of `menu` (sub-menus too, disabled items too;
        not separators, headers, empty texts or ids 0 and -1) to `out`, each
        with `path` and the names of the sub-menus it sits in. */
    static void collect (const juce::PopupMenu& menu, const juce::String& path, std::vector<Command>& out);

    /** The commands to list for `query`, best first, at most `limit`:
        enabled before disabled; names starting with the query, then names
        containing it, then commands whose words are spread over name and
        path; menu order breaks ties. An empty query lists the first enabled
        commands in menu order. */
    static std::vector<Command> match (const std::vector<Command>& commands, const juce::String& query, int limit);

    /** Told the id of the command to run; the finder has hidden itself. */
    std::function<void (int)> onRun;
    /** Told the finder has closed (after a run too). May delete the finder
        on a later message. */
    std::function<void()> onClose;

    /** Rebuilds the list from the search text. */
    void refresh();

    /** Runs the highlighted command when it is enabled. */
    void runHighlighted();

    const std::vector<Command>& getShown() const { return shown; }
    int getHighlighted() const { return highlighted; }
    juce::TextEditor& getEditor() { return editor; }
    juce::Rectangle<int> getBox() const { return box; }
    juce::Rectangle<int> getListArea() const { return listArea; }

    /** Where the box, the search field and the rows go in a finder of
        `width` × `height` listing `count` commands. */
    struct Layout
    {
        juce::Rectangle<int> box, editor, list;
    };
    static Layout layoutFor (int width, int height, int count);

    /** The columns of one row (x, width) from its left `x` and `room`, for a
        path `pathWidth` pixels wide in the small font. */
    struct Columns
    {
        juce::Range<int> tick, shortcut, path, name;
    };
    static Columns columnsFor (int x, int room, int pathWidth);

    /** The key the finder is opened with: Ctrl+K (the command modifier). */
    static juce::KeyPress shortcutKey();

    /** A key as the menus show it: "Ctrl+Shift+K". */
    static juce::String describeKey (const juce::KeyPress& key);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;

private:
    void dismiss();
    int rowAt (juce::Point<int> position) const;

    std::vector<Command> commands, shown;
    Look look;
    juce::TextEditor editor;
    juce::Rectangle<int> box, listArea;
    int highlighted = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandFinder)
};
} // namespace halvo
