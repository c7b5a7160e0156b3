#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cindral
{
/** What the main window's geometry depends on besides its size. The text
    widths are measured by the caller (labelWidth) so that the layout itself
    stays a pure function of numbers. */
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
    /** Label widths of the target buttons, in bar order ("Main L/R" first). */
    std::vector<float> targetLabelWidths;
    /** Width of the routing-mode button's text. */
    float modeTextWidth = 0.0f;
    /** Number of colours the swatches show. */
    int paletteSize = 0;
    /** Width of the sends note ("Faders show sends to " and the bus's
        name, sendsNoteWidth measures it); 0 while the faders show the main mix. */
    float sendsNoteWidth = 0.0f;
};

/** The mix-target bar's children, in the bar's own coordinates. */
struct TargetBarLayout
{
    std::vector<juce::Rectangle<int>> targetButtons;
    juce::Rectangle<int> addBus, channelCount, audioIO, modeButton, swatches;
    bool swatchesVisible = false;
    /** Where the sends note is painted: the free space between "+ Add bus"
        and the first child on the right, 16 pixels from each. */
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

/** Width of `text` in the Regular face at 13, as the bar's buttons measure it. */
float barLabelWidth (const juce::String& text);

/** "Faders show sends to " and the bus's name. */
juce::String sendsNoteText (const juce::String& busName);

/** Width of the sends note for a bus named `busName`, in the Regular face at 12. */
float sendsNoteWidth (const juce::String& busName);

/** The children of a mix-target bar of `barWidth` x `barHeight`. The
    swatches give way to a sends note (`sendsNoteWidth` above 0) that would
    not fit beside them: which mix the faders move matters more. */
TargetBarLayout layoutTargetBar (int barWidth, int barHeight, const std::vector<float>& targetLabelWidths,
                                 float modeTextWidth, int paletteSize, float sendsNoteWidth = 0.0f);

/** The width of the banner and the recording summary in a window this wide. */
int noticeWidth (int windowWidth);

/** The whole window; every size is clamped at zero. */
MainLayout layoutMainWindow (const MainLayoutInput& input);
} // namespace cindral
