// The controller's side of the mixer area: it lends its members to the strip
// rebuild, the strip layout and the target bar helpers, places its children
// from the pure window layout and paints its background.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "halvoui/LearnPanel.h"
#include "model/ChannelColours.h"
#include "ui/main/MainBackground.h"
#include "ui/main/MainInput.h"
#include "ui/main/MainLayout.h"
#include "ui/main/TargetBar.h"

namespace cindral
{
// Builds and places the mixer part of the main window. rebuildStrips() makes the strip views anew
// and then the target bar, whose rebuild ends in resized(). There the facts that decide the layout
// are gathered into MainLayoutInput, layoutMainWindow() turns them into rectangles, and these are
// handed to the children. Some rectangles stay in members, because paint() draws those areas
// itself through background(). The mix target in mixSelection is shared by the strips, the bar and
// the background, so setMixTarget() lays the window out again after showing a new one.
StripArea MainComponent::stripArea()
{
    return { engine, *this, stripViewport, stripHolder, addTile, strips, busStrips,
             layoutChannelCount, layoutPairs, layoutBuses,
             mixSelection,
             openAudioSettingsButton, channelCountButton, masterPanel };
}

void MainComponent::rebuildStrips()
{
    auto area = stripArea();
    rebuildStripViews (area);
    // The bar is built from layoutBuses, which the strip rebuild was lent just above, so the
    // strips go first.
    rebuildTargetBar();
    swatches.repaint();
    layoutStrips();
    repaint();
}

void MainComponent::layoutStrips()
{
    auto area = stripArea();
    layoutStripViews (area);
}

void MainComponent::rebuildTargetBar()
{
    TargetBarParts parts { engine, targetBar, targetButtons, addBusButton, mixSelection, layoutBuses,
                           [this] (int target) { setMixTarget (target); }, this };
    rebuildTargetButtons (parts);
    resized();
}

void MainComponent::setMixTarget (int target)
{
    showMixTarget (target, mixSelection, targetButtons, strips, busStrips);
    // The sends note takes its room from the swatches.
    resized();
    repaint (targetLabelArea);
}

// Runs when the window changes size, and is also called directly when something that takes room
// appears, goes or changes its text, such as the mode band or the mix target.
void MainComponent::resized()
{
    MainLayoutInput in;
    in.width = getWidth();
    in.height = getHeight();
    in.modeBandVisible = modeBand.isVisible();
    in.bannerVisible = banner.isVisible();
    // The height depends on how wide the notice may be, so that width is worked out first. A
    // hidden summary counts as 0.
    in.summaryHeight = recordingSummary.isVisible() ? recordingSummary.heightFor (noticeWidth (in.width)) : 0;
    in.learnPanelOpen = learnPanel != nullptr;
    in.bar = measureTargetBar (targetLabels (targetButtons), modeButton.getButtonText(), channelCountButton.getButtonText(),
                               mixTargetBusName(), targetBarHeight);
    in.selectedTarget = targetIndex (targetButtons, mixSelection.mixTarget());
    in.paletteSize = (int) colours::palette().size();
    // The top bar goes first: the scene bar takes the area it leaves free.
    topBar.setBounds (topBarBounds (in.width, in.height));
    in.sceneArea = topBar.sceneArea;

    const auto layout = layoutMainWindow (in);
    sceneBar.setBounds (layout.sceneBar);
    sceneBar.setVisible (layout.sceneBarVisible);
    volunteerView.setBounds (layout.volunteer);
    userKeysBar.setBounds (layout.userKeys);
    modeBand.setBounds (layout.modeBand);
    banner.setBounds (layout.banner);
    recordingSummary.setBounds (layout.summary);
    welcomeView.setBounds (layout.welcome);
    if (learnPanel != nullptr)
        learnPanel->setBounds (layout.learnPanel);
    masterPanel.setBounds (layout.mainSection);

    targetBar.setBounds (layout.targetBar);
    targetLabelArea = layout.targetBar;
    // The layout gives the note relative to the target bar, while paint() needs window
    // coordinates. A note at x 10 in a bar at x 200 ends up at x 210.
    sendsNoteArea = layout.bar.sendsNote + layout.targetBar.getPosition();
    // Kept for showOverflowTargets(), which builds its menu from it later.
    targetOverflow = layout.bar.overflow;
    placeTargetBar (layout.bar, targetButtons,
                    { moreTargetsButton, addBusButton, channelCountButton, audioIOButton, modeButton, swatches });

    footerArea = layout.footer;
    stripPanelArea = layout.stripPanel;
    stripViewport.setBounds (layout.viewport);
    openAudioSettingsButton.setBounds (layout.openAudioSettings);
    if (recoveryNote.isVisible())
    {
        // The note goes below the lowest notice that shows. With the top bar ending at 50, a
        // visible banner at 90 and a hidden summary counted as 0, this is 90.
        const int clearBelow = juce::jmax (layout.topBar.getBottom(),
                                           banner.isVisible() ? layout.banner.getBottom() : 0,
                                           recordingSummary.isVisible() ? layout.summary.getBottom() : 0);
        // Placed twice: the first pass has height 0 and serves only to learn the width, from which
        // heightFor() gives the height for the second.
        const auto width = RecoveryNote::placeIn (getLocalBounds(), clearBelow, 0).getWidth();
        recoveryNote.setBounds (RecoveryNote::placeIn (getLocalBounds(), clearBelow, recoveryNote.heightFor (width)));
    }

    layoutStrips();
}

void MainComponent::paint (juce::Graphics& g)
{
    paintMainBackground (g, background());
}

MainBackground MainComponent::background() const
{
    MainBackground what;
    what.bounds = getLocalBounds();
    what.stripPanel = stripPanelArea;
    what.targetLabel = targetLabelArea;
    what.footer = footerArea;
    what.sendsNote = sendsNoteArea;
    what.mixTargetBusName = mixTargetBusName();
    what.hasStrips = ! strips.isEmpty();
    what.emptyTitle = waitTitle;
    what.emptyLine = waitLine;
    return what;
}

juce::String MainComponent::mixTargetBusName() const
{
    // A negative target names no bus, and the engine may have none for a given number; both give
    // an empty name.
    if (auto* bus = mixSelection.mixTarget() >= 0 ? engine.auxBus (mixSelection.mixTarget()) : nullptr)
        return bus->name;
    return {};
}

void MainComponent::showOverflowTargets()
{
    // The choice arrives after this method has returned, when the window may already be gone.
    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (overflowMenu (targetButtons, targetOverflow),
                       juce::PopupMenu::Options().withTargetComponent (&moreTargetsButton), [self] (int chosen)
                       {
                           // JUCE reports 0 for a menu closed without a choice, so item numbers
                           // start at 1: item 3 selects target 2.
                           if (self != nullptr && chosen > 0)
                               self->setMixTarget (chosen - 1);
                       });
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    if (const int bus = busMenuRequest (e, *this); bus >= 0)
        showBusMenu (bus, *e.eventComponent);
}

void MainComponent::parentHierarchyChanged()
{
    followTopLevel (*this, *this, keyListenerHost);
}
} // namespace cindral
