#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace cindral
{
/** The 72 px band across the top of the main window: the maker's mark and
    wordmark, a free area for the scene bar, the status panel, REC, the four
    menu buttons and Find. It decides nothing: clicks go to the `on...`
    callbacks (an empty one makes its click do nothing) and every value it
    shows is written in by the owner, who then repaints. Message thread. */
class TopBar : public juce::Component,
               public juce::SettableTooltipClient
{
public:
    TopBar();
    ~TopBar() override;

    /** Menu 0-3 and the button that was clicked, to open the menu under it. */
    std::function<void (int menuIndex, juce::Component& button)> onMenu;
    std::function<void()> onFind, onSafeModeClick, onElapsedClick, onRecord, onRoutingClick;

    /** What the status panel shows, written by the UI timer. */
    struct Status
    {
        juce::String session;
        juce::String uptime;
        double cpu = 0.0;          ///< 0-1
        double latencyMs = 0.0;
        bool safeMode = false;     ///< other makers' plug-ins are held back
        int bypassed = 0;          ///< plug-ins fault detection took out
        juce::String device;       ///< carried along, not drawn
        juce::String routing;
        bool oneToOne = false;     ///< the routing is the one-to-one insert layout
    };
    Status status;

    std::array<juce::TextButton, 4> menuButtons;
    juce::TextButton findButton;
    juce::TextButton recButton;
    juce::Rectangle<int> divider { 0, 0, 1, 28 };

    bool recording = false, makingStereo = false;
    juce::String recTrouble;

    /** Set by `resized`: statusArea, brandArea, sceneArea. Set by `paint`
        (empty until the status panel is first drawn): the three cells. */
    juce::Rectangle<int> statusArea, safeCell, elapsedCell, brandArea, sceneArea, routingCell;
    /** The status cells as `resized` placed them; an empty one is not shown. */
    std::array<juce::Rectangle<int>, 6> cellAreas;

    bool compact = false;      ///< narrower than 1500 px
    bool helpBadge = false;    ///< a gold dot on the Help button

    /** "Session", "Setup", "Tools", "Help"; empty outside 0-3. */
    static juce::String menuName (int index);

    /** REC's state: its text is "REC" when not recording, else `label`. A
        take whose files stopped being written shows amber, with `trouble` as
        its tooltip. Does nothing when nothing it shows would change. */
    void setRecording (bool isRecording, const juce::String& label, bool isMaking, const juce::String& trouble = {});

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    // The pure parts of the layout, for tests.

    /** Button widths shrunk to fit: one pixel at a time off the widest (the
        first of equals) while their total with five 6 px gaps exceeds
        `budget`, and never below 52 px, nor below a button's floor. */
    static std::array<int, 6> shrinkButtons (std::array<int, 6> widths, int budget);
    static std::array<int, 6> shrinkButtons (std::array<int, 6> widths, int budget, const std::array<int, 6>& floors);

    /** A button's width for a text measured `textWidth` px wide. */
    static int buttonWidthFor (float textWidth);

    /** The status panel's six cells' texts and how they are coloured. */
    struct CellLook
    {
        juce::String label, value;
        int face = 0;        ///< halvoui::FontKind
        int tone = 0;        ///< 0 text, 1 greenText, 2 amber
    };
    static std::array<CellLook, 6> cellsFor (const Status& s);

    /** What the layout needs to know of the texts, in pixels: the least
        width of each button (REC, the four menus, Find) and of each status
        cell's content (label and value whole, the separator's indent and
        the lamp included) that shows its text whole. */
    struct Needs
    {
        std::array<int, 6> buttonWanted {};   ///< by the width rule (buttonWidthFor)
        std::array<int, 6> buttons {};
        std::array<int, 6> cells {};
    };

    /** The bar's geometry for a size and its texts' needs. */
    struct Layout
    {
        bool compact = false;
        std::array<juce::Rectangle<int>, 6> buttons;   ///< REC, Session, Setup, Tools, Help, Find
        juce::Rectangle<int> divider, brandArea, statusArea, sceneArea;
        /** The six status cells; an empty one gives way whole. */
        std::array<juce::Rectangle<int>, 6> cells;
    };

    /** The status cells in the order they give way when the bar is short of
        room: the scene bar keeps its room first (GO is what a show needs),
        then the cells from the least to the most needed. */
    static constexpr std::array<int, 6> cellsGivingWay { 2, 1, 0, 4, 3, 5 };

    /** The geometry, as a pure function. Buttons keep their texts whole;
        the status panel has the width its rule gives it where that shows
        every cell whole and leaves the scene bar its 300 px, and otherwise
        drops cells whole (cellsGivingWay) until the rest fit. */
    static Layout layoutFor (int width, int height, const Needs& needs);

    /** Measures the present texts (and the widest the values take while
        running) in the faces the bar draws them in. */
    Needs measureNeeds() const;

    /** The scene bar's least width: the bar is hidden below it. */
    static constexpr int sceneBarMinimum = 300;

    /** How many times the REC button's look was set (tests: a repeated
        setRecording changes nothing). */
    int recLookChanges = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace cindral
