/*
 * Builds the window around the patch grid and turns its buttons into engine writes or calls to the
 * owner. The panes hold a reference to the grid and read its rows, selection, levels and scroll
 * position from there. Scrolling travels from the port into the grid's viewPosition and on to
 * repaints of the panes, while a write in the grid comes back through its callbacks. Switching
 * tabs clears the selection and rebuilds the rows before the buttons and the layout are brought up
 * to date. A timer drives the level dots and takes old messages off the status line.
 */
#include "ui/setup/AudioIOPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "halvoui/Fonts.h"
#include "ui/Theme.h"
#include "ui/setup/AudioIOText.h"

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
    // Leaves a button that already reads right alone, so updateButtons() can run often without
    // needless repaints.
    void setTextIfDifferent (juce::Button& b, const juce::String& text)
    {
        if (b.getButtonText() != text)
        {
            b.setButtonText (text);
            b.repaint();
        }
    }

    /** Takes `wanted` px off the left of what is left, or what is left. */
    juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int wanted)
    {
        return area.removeFromLeft (juce::jmin (wanted, area.getWidth()));
    }

    // The same off the right. Asking for 130 px when 50 are left gives 50 and empties the area, so
    // in a narrow window the buttons placed last shrink to nothing instead of overlapping.
    juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int wanted)
    {
        return area.removeFromRight (juce::jmin (wanted, area.getWidth()));
    }
} // namespace

AudioIOPanel::AudioIOPanel (AudioEngine& e, int initialTab) : engine (e)
{
    reset.setTooltip ("Inputs: every channel back on its own input (channel 1 on input 1 ...). Outputs: every channel "
                      "straight back out of its own output, nothing on Main L/R.");
    status.setColour (juce::Label::textColourId, colour::text3);
    status.setFont (halvoui::font (FontKind::regular, 11.5f));
    status.setJustificationType (juce::Justification::centredRight);

    // The grid comes first because all three panes keep a reference to it.
    patchGrid = std::make_unique<Grid> (engine);
    labels = std::make_unique<Pane> (*patchGrid, 0);
    numbers = std::make_unique<Pane> (*patchGrid, 1);
    cornerPane = std::make_unique<Pane> (*patchGrid, 2);
    // False means that the port does not delete the grid; patchGrid owns it.
    port.setViewedComponent (patchGrid.get(), false);

    for (juce::Component* c : { (juce::Component*) &inputsTab, (juce::Component*) &outputsTab, (juce::Component*) &done,
                                (juce::Component*) &addMono, (juce::Component*) &addStereo, (juce::Component*) &addSeveral,
                                (juce::Component*) &remove, (juce::Component*) &reset, (juce::Component*) &status,
                                (juce::Component*) cornerPane.get(), (juce::Component*) numbers.get(),
                                (juce::Component*) labels.get(), (juce::Component*) &port })
        addAndMakeVisible (c);

    // Copies the new position into the grid, where the panes read it, before asking them to
    // repaint. The corner shows nothing that scrolls, so it is left out.
    port.onScrolled = [this] (const juce::Rectangle<int>&)
    {
        patchGrid->viewPosition = port.getViewPosition();
        labels->repaint();
        numbers->repaint();
    };
    // Lets the wheel scroll the grid while the mouse is over the labels: a deltaY of 0.25 moves it
    // up by 60 px, never past the top. The labels follow through onScrolled.
    labels->onWheel = [this] (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
    {
        const auto at = port.getViewPosition();
        port.setViewPosition (at.x, juce::jmax (0, at.y - juce::roundToInt (wheel.deltaY * 240.0f)));
    };

    patchGrid->onHeadersChanged = [this]
    {
        labels->repaint();
        numbers->repaint();
        cornerPane->repaint();
    };
    patchGrid->onMessage = [this] (const juce::String& text)
    {
        status.setText (text, juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, colour::amber);
        // Zero in statusShownAt means that no message is showing, so a clock reading of 0 is
        // stored as 1.
        statusShownAt = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
    };
    // Looks up the panel's own onChanged at the time of the call, so the owner can set it after
    // construction.
    patchGrid->onChanged = [this]
    {
        if (onChanged)
            onChanged();
    };
    patchGrid->onSelectionChanged = [this] { updateButtons(); };
    patchGrid->onStereoClicked = [this] (int channel)
    {
        if (onStereoToggled)
            onStereoToggled (channel);
    };

    inputsTab.onClick = [this] { showTab (0); };
    outputsTab.onClick = [this] { showTab (1); };
    done.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addMono.onClick = [this]
    {
        // Tests the same callback that the next line picks by tab, so a callback the owner left
        // unset is not called. The argument is false for mono and true for stereo.
        if (tab == 1 ? (bool) onAddMix : (bool) onAddChannel)
            tab == 1 ? onAddMix (false) : onAddChannel (false);
    };
    addStereo.onClick = [this]
    {
        if (tab == 1 ? (bool) onAddMix : (bool) onAddChannel)
            tab == 1 ? onAddMix (true) : onAddChannel (true);
    };
    addSeveral.onClick = [this]
    {
        if (onAddSeveral)
            onAddSeveral();
    };
    remove.onClick = [this] { pressRemove(); };
    reset.onClick = [this]
    {
        // Resetting inputs only changes channel settings and is done here; resetting outputs is
        // handed to the owner.
        if (tab == 1)
        {
            if (onResetOutputs)
                onResetOutputs();
        }
        else
        {
            resetInputs();
        }
    };

    // Runs after the callbacks are wired, since it calls onHeadersChanged itself. The panel has no
    // size yet, and setSize below brings the first real layout. The timer starts last, when
    // everything tick() touches exists.
    showTab (initialTab);
    setSize (1100, 680);
    startTimer (66);
}

// Stops the ticks first, then has the port let go of the grid, which it only borrows, before the
// members are destroyed.
AudioIOPanel::~AudioIOPanel()
{
    stopTimer();
    port.setViewedComponent (nullptr, false);
}

// Mixes are removed one call at a time, channels all in a single call. An empty selection does
// nothing.
void AudioIOPanel::pressRemove()
{
    auto& selection = patchGrid->selection;
    if (selection.empty())
        return;
    if (tab == 1)
    {
        // Copied first: the owner rebuilds the grid (and so the selection) per mix.
        const std::vector<int> mixes (selection.rbegin(), selection.rend());
        // The owner may delete this panel from inside onRemoveMix, so the pointer is checked
        // before each call and again before the selection is touched.
        juce::Component::SafePointer<AudioIOPanel> self (this);
        // Highest index first, so {1, 3} goes as 3, then 1, and taking one out cannot shift a
        // number still to come.
        for (int mix : mixes)
        {
            if (self == nullptr || ! onRemoveMix)
                return;
            onRemoveMix (mix);
        }
        if (self == nullptr)
            return;
        patchGrid->selection.clear();
        updateButtons();
        return;
    }
    juce::Array<int> channels;
    for (int c : selection)
        channels.add (c);
    // Nothing in the panel is touched after this call, so the owner is free to rebuild or delete
    // it.
    if (onRemoveChannels)
        onRemoveChannels (channels);
}

// Writes straight to the active channels, with the count held within the records that exist, and
// refreshes the grid once after the last one. Main and the mixes are not touched.
void AudioIOPanel::resetInputs()
{
    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int c = 0; c < count; ++c)
    {
        settings::setOwnInput (*engine.channels[(size_t) c]);
        // The no-input setting is separate from the choice of input, so it is switched off as
        // well.
        settings::setNoInput (*engine.channels[(size_t) c], false);
    }
    patchGrid->done();
}

// Any value of 0 or below means inputs. The tab is stored in the grid before rebuild(), which
// takes its columns from it, and the selection is cleared because the same index means a channel
// on one tab and a mix on the other.
void AudioIOPanel::showTab (int t)
{
    tab = t > 0 ? 1 : 0;
    patchGrid->showingOutputs = tab == 1;
    patchGrid->selection.clear();

    setTextIfDifferent (addMono, tab == 1 ? "+ Add mix (mono)" : "+ Add mono");
    setTextIfDifferent (addStereo, tab == 1 ? "+ Add mix (stereo)" : "+ Add stereo");
    addSeveral.setVisible (tab == 0);

    patchGrid->rebuild();
    patchGrid->repaint();
    if (patchGrid->onHeadersChanged)
        patchGrid->onHeadersChanged();
    updateButtons();
    // Called by hand because the size hasn't changed, yet the label pane's width and the row of
    // buttons differ between the tabs.
    resized();
    repaint();
}

// Also puts the status line back to its normal text, so a refusal message still showing goes away
// when the selection changes.
void AudioIOPanel::updateButtons()
{
    const auto& selection = patchGrid->selection;
    setTextIfDifferent (remove, audioio::removeText (engine, selection, tab == 1));
    remove.setEnabled (! selection.empty());
    inputsTab.setToggleState (tab == 0, juce::dontSendNotification);
    outputsTab.setToggleState (tab == 1, juce::dontSendNotification);
    showStatus();
}

void AudioIOPanel::showStatus()
{
    statusShownAt = 0;
    status.setColour (juce::Label::textColourId, colour::text3);
    status.setText (audioio::statusText (engine), juce::dontSendNotification);
}

void AudioIOPanel::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void AudioIOPanel::tick (juce::uint32 nowMs)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: shown at 4294967000 and
    // now at 5000 gives 5296, which is past the limit.
    if (statusShownAt != 0 && nowMs - statusShownAt > 5000)
        showStatus();

    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    // The message timeout above runs on both tabs, the levels only on inputs.
    if (tab != 0 || count == 0)
        return;

    bool moved = false;
    for (int i = 0; i < count; ++i)
    {
        const auto& ch = *engine.channels[(size_t) i];
        auto& level = patchGrid->levels[(size_t) i];
        // Relaxed reads are enough, as the peaks are only for display and no other data depends on
        // their order.
        const float next = audioio::decayLevel (level, ch.peakLeft.load (std::memory_order_relaxed),
                                                ch.peakRight.load (std::memory_order_relaxed));
        // Compared before the old level is overwritten. Once one dot has moved the comparison is
        // skipped for the rest, but each level is still stored.
        moved = moved || audioio::levelMoved (level, next);
        level = next;
    }
    if (moved && labels->getWidth() > 162)
    {
        ++levelRepaints;
        // Repaints a narrow strip instead of the names and pills too, as this can happen on every
        // tick.
        labels->repaint (162, 0, juce::jmin (18, labels->getWidth() - 162), labels->getHeight());
    }
}

// Slices are taken off the right edge inwards, so the order of the code is the reverse of the
// order on screen, and the small takes between buttons are gaps.
void AudioIOPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    auto head = juce::Rectangle<int> (0, 11, w, 30);
    takeLeft (head, 206);
    inputsTab.setBounds (takeLeft (head, 90));
    takeLeft (head, 4);
    outputsTab.setBounds (takeLeft (head, 90));
    // 390 is where the outputs tab ends: 206 + 90 + 4 + 90. The status line gets what is left
    // after Done.
    auto right = juce::Rectangle<int> (390, 11, juce::jmax (0, w - 390), 30);
    takeRight (right, 16);
    done.setBounds (takeRight (right, 80));
    takeRight (right, 12);
    status.setBounds (right);

    auto foot = juce::Rectangle<int> (0, h - 43, w, 30);
    takeRight (foot, 16);
    const bool outputs = tab == 1;
    reset.setBounds (takeRight (foot, 130));
    takeRight (foot, 8);
    remove.setBounds (takeRight (foot, 150));
    takeRight (foot, 8);
    // When hidden it takes no room, and the add buttons move right into its place.
    if (addSeveral.isVisible())
    {
        addSeveral.setBounds (takeRight (foot, 110));
        takeRight (foot, 8);
    }
    addStereo.setBounds (takeRight (foot, outputs ? 140 : 110));
    takeRight (foot, 8);
    addMono.setBounds (takeRight (foot, outputs ? 130 : 100));

    const int innerW = juce::jmax (0, w - 24);
    // Takes off the header, the footer and a 12 px margin: a height of 680 leaves 560, of which
    // the top 30 go to the column numbers.
    const int innerH = juce::jmax (0, h - 52 - 56 - 12);
    const int p = juce::jmin (outputs ? 384 : 348, innerW);
    const int bar = port.getScrollBarThickness();
    cornerPane->setBounds (12, 58, p, 30);
    // Numbers and labels stop short by the scroll bar's thickness, so they end where the port's
    // visible part does.
    numbers->setBounds (12 + p, 58, juce::jmax (0, innerW - p - bar), 30);
    labels->setBounds (12, 88, p, juce::jmax (0, innerH - 30 - bar));
    port.setBounds (12 + p, 88, innerW - p, juce::jmax (0, innerH - 30));
    patchGrid->viewPosition = port.getViewPosition();
}

void AudioIOPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (colour::panel);
    g.setColour (colour::header);
    g.fillRect (0, 0, w, juce::jmin (h, 52));
    g.setColour (colour::line);
    g.fillRect (0, 52, w, 1);
    g.fillRect (0, h - 57, w, 1);
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 16.0f));
    g.drawText ("Audio I/O setup", 20, 0, 200, 52, juce::Justification::centredLeft, true);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.5f));
    // The hint ends 12 px before the first add button: with the button at 500, it starts at 20 and
    // is 468 wide. The 152 keeps it at least 120 wide in a narrow window.
    g.drawFittedText (tab == 0 ? "Click a box to patch it. Main and the mixes (bottom) only take inputs no channel uses."
                               : "Click a box to patch it. Main and the mixes (bottom) only use outputs no channel uses.",
                      20, h - 56, juce::jmax (addMono.getX(), 152) - 32, 56, juce::Justification::centredLeft, 3);
}
} // namespace cindral
