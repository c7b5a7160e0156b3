/*
 * Builds, styles and places the buttons that choose which mix the faders control, and carries a
 * change of target through to the views. Each button keeps its bus number in a property, which
 * styling, the overflow menu and the index search read back, so no separate table has to be kept
 * in step. The selected look lives in the toggle state; placeTargetBar reads it to light the
 * overflow button, so the buttons must be styled first.
 */
#include "ui/main/TargetBar.h"

#include "engine/AudioEngine.h"
#include "halvoui/Skin.h"
#include "telemetry/Session.h"
#include "ui/BusStripView.h"
#include "ui/ChannelStripView.h"
#include "ui/main/MixSelection.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
    const juce::Identifier busProperty { "bus" };

    bool isGroup (AudioEngine& engine, int bus)
    {
        auto* b = engine.auxBus (bus);
        return b != nullptr && b->group.load();
    }

    void addTargetButton (TargetBarParts& parts, const TargetEntry& entry)
    {
        auto* button = parts.buttons.add (new juce::TextButton (entry.label));
        styleTargetButton (*button, entry.bus == parts.selection.mixTarget(), entry.bus >= 0);
        button->setTooltip (targetTooltip (entry));
        // The callback and the bus are captured by value, because the button outlives this call
        // and the entry it was made from.
        button->onClick = [choose = parts.onChoose, t = entry.bus]
        {
            if (choose)
                choose (t);
        };
        if (entry.bus >= 0 && parts.busButtonListener != nullptr)
            button->addMouseListener (parts.busButtonListener, false);
        button->getProperties().set (busProperty, entry.bus);
        parts.bar.addAndMakeVisible (button);
    }
} // namespace

std::vector<TargetEntry> targetEntries (AudioEngine& engine, const juce::Array<int>& busesInUse)
{
    // Entries are not numbered like buses: with buses 0, 1 and 3 in use and 1 a group, the entries
    // stand for -1, 0 and 3.
    std::vector<TargetEntry> entries { { "Main L/R", -1 } };
    for (int b : busesInUse)
        if (auto* bus = engine.auxBus (b); bus != nullptr && ! bus->group.load())
            entries.push_back ({ bus->name, b });
    return entries;
}

juce::String targetTooltip (const TargetEntry& entry)
{
    if (entry.bus < 0)
        return "Faders control the main mix";
    return "Faders control each channel's send to " + entry.label + ". Right-click for bus options.";
}

void styleTargetButton (juce::TextButton& button, bool selected, bool isBus)
{
    namespace colour = theme::colour;
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId,
                      isBus ? halvoui::skin (juce::Colour (0xff3a2e12)) : colour::raised2);
    button.setColour (juce::TextButton::textColourOffId, colour::text2);
    button.setColour (juce::TextButton::textColourOnId, isBus ? colour::brassHi : colour::text);
    // Without a notification the button's onClick does not run, so restyling does not choose a
    // target by itself.
    button.setToggleState (selected, juce::dontSendNotification);
}

int busOfTargetButton (const juce::Component& button)
{
    const auto* value = button.getProperties().getVarPointer (busProperty);
    // -1 is also the main mix's number, so a button without the property reads as the main mix.
    return value != nullptr ? (int) *value : -1;
}

std::vector<juce::String> targetLabels (const juce::OwnedArray<juce::TextButton>& buttons)
{
    std::vector<juce::String> labels;
    for (auto* button : buttons)
        labels.push_back (button->getButtonText());
    return labels;
}

int targetIndex (const juce::OwnedArray<juce::TextButton>& buttons, int target)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (busOfTargetButton (*buttons[i]) == target)
            return i;
    // Also returned for an empty array, so check the size before using it as an index.
    return 0;
}

void placeTargetBar (const TargetBarLayout& layout, juce::OwnedArray<juce::TextButton>& buttons,
                     const TargetBarChildren& children)
{
    bool holdsTarget = false;
    for (int i = 0; i < buttons.size(); ++i)
    {
        // The layout may hold fewer rectangles than there are buttons; a missing one counts as
        // empty, which hides the button.
        const auto bounds = i < (int) layout.targetButtons.size() ? layout.targetButtons[(size_t) i] : juce::Rectangle<int>();
        buttons[i]->setBounds (bounds);
        buttons[i]->setVisible (! bounds.isEmpty());
        // Only buttons without a place count here, since a visible target shows its own lit state.
        holdsTarget = holdsTarget || (bounds.isEmpty() && buttons[i]->getToggleState());
    }

    auto& more = children.more;
    const auto moreText = moreTargetsText ((int) layout.overflow.size());
    if (more.getButtonText() != moreText)
        more.setButtonText (moreText);
    styleTargetButton (more, holdsTarget, true);
    more.setBounds (layout.more);
    more.setVisible (! layout.more.isEmpty());

    children.addBus.setBounds (layout.addBus);
    children.channelCount.setBounds (layout.channelCount);
    children.audioIO.setBounds (layout.audioIO);
    children.mode.setBounds (layout.modeButton);
    children.swatches.setBounds (layout.swatches);
    children.swatches.setVisible (layout.swatchesVisible);
}

juce::PopupMenu overflowMenu (const juce::OwnedArray<juce::TextButton>& buttons, const std::vector<int>& overflow)
{
    juce::PopupMenu menu;
    // OwnedArray returns null for an index out of range, so an outdated index adds no item. The +
    // 1 keeps bus 0 off id 0, which JUCE uses for a menu closed without a choice.
    for (int i : overflow)
        if (auto* button = buttons[i])
            menu.addItem (busOfTargetButton (*button) + 1, button->getButtonText(), true, button->getToggleState());
    return menu;
}

void rebuildTargetButtons (TargetBarParts& parts)
{
    parts.buttons.clear();

    // Repaired before the buttons are made, so that the main mix's button
    // comes out lit when a group loses its place as the target.
    if (const int target = parts.selection.mixTarget();
        target >= 0 && parts.busesInUse.contains (target) && isGroup (parts.engine, target))
        parts.selection.setMixTarget (-1);

    for (const auto& entry : targetEntries (parts.engine, parts.busesInUse))
        addTargetButton (parts, entry);

    // busesInUse includes the groups, so they take up places here although they have no target
    // button.
    parts.addBusButton.setEnabled (parts.busesInUse.size() < numAuxBuses);
}

void showMixTarget (int target, MixSelection& selection, juce::OwnedArray<juce::TextButton>& buttons,
                    juce::OwnedArray<ChannelStripView>& strips, juce::OwnedArray<BusStripView>& busStrips)
{
    // Compared before the new target is stored, or it would always look unchanged. Choosing the
    // main mix or the same bus again is not counted.
    if (target >= 0 && target != selection.mixTarget())
        halvo::telemetry::Session::get().count ("mix_target");
    selection.setMixTarget (target);

    for (auto* button : buttons)
    {
        const int bus = busOfTargetButton (*button);
        styleTargetButton (*button, bus == target, bus >= 0);
    }

    // Comes after setMixTarget, so that a fader that reads the target from the selection gets the
    // new one.
    for (auto* strip : strips)
        strip->refreshFader();

    for (auto* strip : busStrips)
    {
        const bool isTarget = strip->index == target;
        // Only strips whose marking changes go on: moving from bus 2 to bus 5 repaints just those
        // two.
        if (strip->isTarget == isTarget)
            continue;
        strip->isTarget = isTarget;
        const auto background = isTarget ? theme::colour::stripSel : theme::colour::strip;
        // The meters hold a background of their own, so it has to follow the strip's.
        for (auto* meter : { &strip->meterL, &strip->meterR })
        {
            if (meter->background != background)
            {
                meter->background = background;
                meter->repaint();
            }
        }
        strip->repaint();
    }
}
} // namespace cindral
