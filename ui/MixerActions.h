#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** What the mixer views report to their owner. Strips, slot views and the
    main section write the engine's atomics themselves and then call one of
    these; the owner keeps the selection, opens menus and spreads an edit to
    the other selected channels or buses. Message thread only.

    Identifiers: channel 0..127, bus 0..7 (-1 the main bus where stated),
    chain id as the engine numbers chains, slot 0..9 within a strip. */
class MixerActions
{
public:
    /** Which switch of a channel strip changed. */
    enum class Switch : int { mute = 0, solo = 1, arm = 2 };

    virtual ~MixerActions() = default;

    virtual void selectChannel (int channel, juce::ModifierKeys mods) = 0;
    virtual bool isChannelSelected (int channel) const = 0;
    virtual void showChannelMenu (int channel, juce::Component& anchor) = 0;
    /** A setting other than the fader and the switches changed (name, FX). */
    virtual void channelEdited (int channel) = 0;
    /** The strip's fader moved by `deltaDb` (a change, not the new level);
        the strip has already written its own channel. */
    virtual void faderMoved (int channel, float deltaDb) = 0;
    virtual void channelSwitched (int channel, Switch which, bool on) = 0;
    /** -1: faders show the main mix; 0..7: the sends to that aux bus. */
    virtual int getMixTarget() const = 0;
    virtual void insertClicked (int chainId, int slot, juce::Component& view, bool isPopup) = 0;
    virtual void insertToggled (int chainId, int slot) = 0;
    virtual void insertDropped (int fromChainId, int fromSlot, int toChainId, int toSlot, bool copy) = 0;
    virtual void insertSidechain (int, int, juce::Rectangle<int>) {}
    virtual juce::StringArray sidechainLines (int) { return {}; }
    virtual void sidechainLineClicked (int, int) {}
    virtual void showMorePlugins (int, int, juce::Component&) {}
    virtual void showBusMenu (int bus, juce::Component& anchor) = 0;
    virtual void showFocusMenu (int channel, juce::Component& anchor) = 0;
    virtual void showBusOutputs (int bus, juce::Component& anchor) = 0;
    virtual void selectBus (int bus, juce::ModifierKeys mods) = 0;
    virtual bool isBusSelected (int bus) const = 0;
    virtual void busFaderMoved (int bus, float deltaDb) = 0;
    /** `mute` true: the mute switch changed; false: the effects switch. */
    virtual void busSwitched (int bus, bool mute) = 0;
    /** The owner switches the channel's width and rebuilds the strips, which
        deletes the strip that called: the caller must not touch itself after. */
    virtual void stereoToggled (int channel) = 0;
    virtual void showChannelOutputs (int channel, juce::Component& anchor) = 0;
    virtual void showChannelInputs (int channel, juce::Component& anchor) = 0;
    virtual void showBusInputs (int, juce::Component&) {}
};
} // namespace cindral
