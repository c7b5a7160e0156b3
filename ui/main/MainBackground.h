#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cindral
{
/** What the main window paints behind its children. */
struct MainBackground
{
    juce::Rectangle<int> bounds;           ///< the whole window, filled first
    juce::Rectangle<int> stripPanel, targetLabel, footer;
    juce::Rectangle<int> sendsNote;        ///< where the sends note goes, in window coordinates
    juce::String mixTargetBusName;         ///< empty while the faders show the main mix
    bool hasStrips = true;
    /** Without strips: what the panel says in place of "No inputs yet" (a device waiting for its server). */
    juce::String emptyTitle, emptyLine;
};

struct MainLayout;

/** The background of a window laid out as `layout`. */
MainBackground backgroundFor (const MainLayout& layout, const juce::String& mixTargetBusName, bool hasStrips);

/** The background, the strip panel, the "MIXING FOR" caption, the sends
    note, the empty-mixer message and the footer legend. */
void paintMainBackground (juce::Graphics& g, const MainBackground& what);

/** The footer legend alone (also used by paintMainBackground). */
void paintFooterLegend (juce::Graphics& g, juce::Rectangle<int> footer);
} // namespace cindral
