#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cindral
{
/** The texts of the bar's own buttons, which the layout measures. */
juce::String addBusText();
juce::String audioIOText();

/** The mix-target bar's height where the window has room for it. Its
    buttons' texts are measured at this height: a lower bar only makes
    them smaller. */
inline constexpr int targetBarHeight = 40;

/** A button text of the mix-target bar as the layout needs it. */
struct BarLabel
{
    float width = 0.0f;   ///< in the Regular face at 13: sets the width the button wants
    int need = 0;         ///< the least button width that shows the text whole, in the face it is drawn in
};

/** The mix-target bar's texts, measured (measureTargetBar) so that the
    layout itself stays a pure function of numbers. */
struct TargetBarTexts
{
    std::vector<BarLabel> targets;   ///< "Main L/R" first, then the buses' buttons in bar order
    BarLabel mode;                   ///< the routing-mode button
    int addBusNeed = 0, countNeed = 0, audioIONeed = 0;
    /** "MIXING FOR" with the gap before the first button. */
    int captionNeed = 0;
    /** The overflow button with the most targets it can hold ("8 more"). */
    int moreNeed = 0;
    /** The sends note on one line, and the wider of its two lines where it
        breaks best; both 0 while the faders show the main mix. */
    float noteOneLine = 0.0f, noteTwoLines = 0.0f;
};

/** What the main window's geometry depends on besides its size. */
struct MainLayoutInput
{
    int width = 0;
    int height = 0;
    /** The top bar's sceneArea once it has its bounds (topBarBounds): the top
        bar sits at the window's origin, so its coordinates are the window's. */
    juce::Rectangle<int> sceneArea;
    bool modeBandVisible = false;
    bool bannerVisible = false;
    /** Height the recording summary box needs at noticeWidth(); 0 while hidden. */
    int summaryHeight = 0;
    bool learnPanelOpen = false;
    TargetBarTexts bar;
    /** Index in bar.targets of the button that is lit (the mix target). */
    int selectedTarget = 0;
    /** Number of colours the swatches show. */
    int paletteSize = 0;
};

/** The mix-target bar's children, in the bar's own coordinates. No two of
    them overlap at any bar width. */
struct TargetBarLayout
{
    /** One per target, in input order; a target the bar has no room for has
        an empty rectangle and is offered by the overflow button instead. */
    std::vector<juce::Rectangle<int>> targetButtons;
    /** The targets the overflow button offers, in bar order; empty when
        every target has a button of its own. */
    std::vector<int> overflow;
    juce::Rectangle<int> more;   ///< the overflow button; empty when nothing overflows
    juce::Rectangle<int> caption;   ///< where "MIXING FOR" is painted
    juce::Rectangle<int> addBus, channelCount, audioIO, modeButton, swatches;
    bool swatchesVisible = false;
    /** Where the sends note is painted, between "+ Add bus" and the first
        child on the right, 16 pixels from each; empty where the note would
        not show whole. */
    juce::Rectangle<int> sendsNote;
};

/** The top bar's bounds in a window of this size; the caller places the top
    bar there first so that it can report its sceneArea. */
juce::Rectangle<int> topBarBounds (int width, int height);

/** Every rectangle of the main window, in its own coordinates. */
struct MainLayout
{
    juce::Rectangle<int> topBar, sceneBar;
    bool sceneBarVisible = false;
    juce::Rectangle<int> modeBand, banner, summary, volunteer, welcome, learnPanel;
    juce::Rectangle<int> mainSection;
    juce::Rectangle<int> targetBar;   ///< also where "MIXING FOR" is painted
    TargetBarLayout bar;
    juce::Rectangle<int> userKeys, footer, stripPanel, viewport, openAudioSettings;
};

/** The width a target button wants for a label `textWidth` wide. */
int targetButtonWidth (float textWidth);

/** The width the routing-mode button wants for a text `textWidth` wide. */
int modeButtonWidth (float textWidth);

/** Width of `text` in the Regular face at 13, as the bar's rule for button widths measures it. */
float barLabelWidth (const juce::String& text);

/** "Faders show sends to " and the bus's name. */
juce::String sendsNoteText (const juce::String& busName);

/** The face the sends note is painted in. */
juce::Font sendsNoteFont();

/** The face "MIXING FOR" is painted in, its tracking included. */
juce::Font captionFont();

/** The overflow button's text for `count` targets it holds. */
juce::String moreTargetsText (int count);

/** Measures the bar's texts for buttons of a bar `barHeight` high: the
    target labels ("Main L/R" first), the routing-mode and channel-count
    buttons' texts, and the bus whose sends the faders show (empty for the
    main mix). */
TargetBarTexts measureTargetBar (const std::vector<juce::String>& targetLabels, const juce::String& modeText,
                                 const juce::String& countText, const juce::String& sendsBusName, int barHeight);

/** The children of a mix-target bar of `barWidth` x `barHeight`.

    Every child wants the width its rule gives it. Where the bar is too
    narrow, the bus buttons give way first: narrower, down to what shows
    their names whole, then into the overflow button from the last one, the
    lit one kept. Only to keep one bus button (the lit one) do the caption,
    Main L/R, "+ Add bus" and the buttons on the right narrow, never below
    what shows their texts whole.
    The sends note shows whole (on one line, or two) or not at all; the
    swatches give way to it. */
TargetBarLayout layoutTargetBar (int barWidth, int barHeight, const TargetBarTexts& texts, int selectedTarget,
                                 int paletteSize);

/** The width of the banner and the recording summary in a window this wide. */
int noticeWidth (int windowWidth);

/** The whole window; every size is clamped at zero. */
MainLayout layoutMainWindow (const MainLayoutInput& input);
} // namespace cindral
