#pragma once

#include "engine/EngineIds.h"
#include "ui/MixerActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class InsertChain;

/** The user text of an insert slot's fault reason; empty for none or unknown. */
juce::String describe (fault::Reason faultReason);

/** One row of a strip's insert area: a plug-in with its lamp and badges, the
    "+ Insert" place, the overflow row, a sidechain line, or nothing. It reads
    the chain only when its strip calls updateFrom, repaints only on a real
    change, and turns clicks and drags into MixerActions calls; it never edits
    the engine. */
class InsertSlotView : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::DragAndDropTarget
{
public:
    enum class Kind : int { empty = 0, add = 1, plugin = 2, sidechainLine = 3, more = 4 };

    /** The prefix of a dragged slot's description: "insert:<chainId>:<slot>". */
    static const juce::String dragPrefix;

    InsertSlotView (int chainId, int slot, MixerActions& actions);

    void updateFrom (const InsertChain& chain, double sampleRate);
    void show (Kind kind, const juce::String& text, juce::Colour colour, bool off, bool fault, double latencyMs);
    juce::Rectangle<float> scArea() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    const int chainId, slot;
    MixerActions& actions;

    Kind kind = Kind::empty;
    juce::String text;
    juce::Colour colour;
    bool off = false, fault = false;
    double latencyMs = 0.0;
    bool hover = false, dropHover = false, dragStarted = false;
    bool editorOpen = false, hasSidechain = false, sidechainFed = false;
    int lineIndex = -1;
    int visibleSlots = 1000;
    int repaints = 0;  ///< counted for tests and the benchmark

private:
    /** What updateFrom shows, by where the slot stands against the chain. */
    void showOverflow (const InsertChain& chain, int count);
    void showBeyondChain (int count);
    void showAddPlace();
    void showPlugin (const InsertChain& chain, double sampleRate);
    /** What paint draws for each kind of slot. */
    void paintAddPlace (juce::Graphics& g, juce::Rectangle<float> body);
    void paintSidechainLine (juce::Graphics& g, juce::Rectangle<float> body);
    void paintMore (juce::Graphics& g, juce::Rectangle<float> body);
    void paintPlugin (juce::Graphics& g, juce::Rectangle<float> body);
    void paintSidechainBadge (juce::Graphics& g);
    void changed();
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertSlotView)
};
} // namespace cindral
