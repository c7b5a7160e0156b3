#pragma once

#include "ui/InsertSlotView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class InsertChain;

/** Pieces the channel strip, the bus strip and the main section share. */
namespace strip
{
void setTextIfChanged (juce::Button& b, const juce::String& text);
void setToggleIfChanged (juce::Button& b, bool on);

/** True when `p` lies on a visible slot view showing a plug-in: right-clicks
    there reach the slot's own menu instead of the strip's. */
bool slotClaims (const juce::OwnedArray<InsertSlotView>& slots, juce::Point<int> p);

/** Below the header: the "PLUGINS" caption row with the FX switch, then the
    slot rows of `rows` visible views, taken from the top of `area`. */
void layOutInserts (juce::Rectangle<int>& area, int w, juce::Rectangle<int>& pluginsCaption, juce::Button& fxButton,
                    juce::OwnedArray<InsertSlotView>& slots, int rows);

/** The FX switch and every slot view from the chain; true when the slot count
    moved away from `insertCount` (which is updated), so the strip repaints. */
bool refreshInserts (const InsertChain& chain, double sampleRate, juce::Button& fxButton,
                     juce::OwnedArray<InsertSlotView>& slots, int& insertCount);

/** The strip's rounded body and its one-pixel outline. */
void paintBody (juce::Graphics& g, juce::Rectangle<float> bounds, bool marked);

/** The well behind the typed level. */
void paintValueRow (juce::Graphics& g, juce::Rectangle<int> row);
} // namespace strip
} // namespace cindral
