/*
 * Shows one position of an insert chain as a row on a mixer strip and turns mouse work on that row
 * into MixerActions calls. updateFrom compares the slot with the chain's plug-in count, and the
 * helper it picks sets the tooltip and hands the look to show(), which stores it and repaints if
 * it differs. The stored kind then steers both paint() and mouseUp(), so a new kind needs a branch
 * in all three places. A drag carries chain id and slot as text, which the receiving row parses in
 * itemDropped.
 */
#include "ui/InsertSlotView.h"

#include "engine/EngineIds.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/ChainReadout.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
namespace colour = theme::colour;
using halvoui::FontKind;

const juce::String InsertSlotView::dragPrefix { "insert:" };

juce::String describe (fault::Reason faultReason)
{
    return fault::text (faultReason);
}

// The view starts as Kind::empty and must let clicks through from the start. show() cannot do this
// for it: a first call with the empty look equals the initial fields and returns before it sets
// the click handling.
InsertSlotView::InsertSlotView (int chain, int position, MixerActions& a)
    : chainId (chain), slot (position), actions (a)
{
    setInterceptsMouseClicks (false, false);
}

void InsertSlotView::changed()
{
    ++repaints;
    repaint();
}

// Stores the look and repaints, unless it matches what is already shown. Latency matches within
// 0.05 ms of the last stored value, so a slow drift still gets through: from 3.00 ms, 3.04 is
// ignored and 3.06 is taken.
void InsertSlotView::show (Kind k, const juce::String& t, juce::Colour c, bool isOff, bool isFault, double latency)
{
    if (k == kind && t == text && c == colour && isOff == off && isFault == fault
        && std::abs (latency - latencyMs) < 0.05)
        return;
    kind = k;
    text = t;
    colour = c;
    off = isOff;
    fault = isFault;
    latencyMs = latency;
    setInterceptsMouseClicks (kind != Kind::empty, false);
    changed();
}

// The overflow test comes first because the last visible row gives up its own plug-in once the
// chain fills the visible rows. With visibleSlots 4 and 6 plug-ins, slots 0 to 2 show plug-ins and
// slot 3 stands for 3, 4 and 5. With 2 plug-ins, slot 2 is the add place and slot 3 lies beyond
// the chain.
void InsertSlotView::updateFrom (const InsertChain& chain, double sampleRate)
{
    const int count = slotCount (chain);
    if (count >= visibleSlots && slot == visibleSlots - 1)
        showOverflow (chain, count);
    else if (count < slot)
        showBeyondChain (count);
    else if (slot == count)
        showAddPlace();
    else
        showPlugin (chain, sampleRate);
}

// Slot 3 of 6 plug-ins reads "+3 more". A chain that exactly fills the visible rows also lands
// here, as "+1 more", and the row then doubles as the way to add, up to nine plug-ins.
void InsertSlotView::showOverflow (const InsertChain& chain, int count)
{
    lineIndex = -1;
    const bool canAdd = count <= 9;
    juce::StringArray names;
    SlotReadout r;
    for (int i = slot; i < count; ++i)
        if (readSlot (chain, i, r))
            names.add (r.name);
    setTooltip (names.joinIntoString (", ") + "\nClick: open one of them" + (canAdd ? ", or add a plug-in" : "")
                + ". A taller window shows more slots.");
    show (Kind::more, "+" + juce::String (count - slot) + " more" + (canAdd ? juce::String::fromUTF8 (" \xc2\xb7 add") : juce::String()),
          juce::Colours::transparentBlack, false, false, 0.0);
}

void InsertSlotView::showBeyondChain (int count)
{
    const auto lines = actions.sidechainLines (chainId);
    const int l = slot - count - 1;
    if (juce::isPositiveAndBelow (l, lines.size()))
    {
        lineIndex = l;
        show (Kind::sidechainLine, lines[l], juce::Colours::transparentBlack, false, false, 0.0);
        setTooltip ("This feeds that plug-in's sidechain. Click: open the plug-in.");
    }
    else
    {
        lineIndex = -1;
        show (Kind::empty, {}, juce::Colours::transparentBlack, false, false, 0.0);
        setTooltip ({});
    }
}

void InsertSlotView::showAddPlace()
{
    lineIndex = -1;
    show (Kind::add, {}, juce::Colours::transparentBlack, false, false, 0.0);
    setTooltip ("Add a plugin. You can also drag one here from another strip.");
}

namespace
{
    /** How a slot's plug-in shows: its colour, tooltip so far, off and fault flags, latency. */
    struct PluginLook
    {
        juce::Colour colour;
        juce::String tip;
        bool off = false, fault = false;
        double latencyMs = 0.0;
    };

    // Checks the states from worst to mildest and lets the first match set the lamp and flags, so
    // a plug-in that is both faulted and bypassed shows its fault. One that is not loaded returns
    // early, without latency or sandbox lines.
    PluginLook lookOf (const SlotReadout& r, bool stripFxOff, double sampleRate)
    {
        PluginLook look { isOwnMaker (r.manufacturer) ? colour::sage : colour::thirdParty, r.name + " (" + r.manufacturer + ")" };
        auto& tip = look.tip;
        if (! r.loaded)
        {
            look.colour = colour::red;
            tip << "\nNot running: " << r.loadError << "\nClick to try loading it.";
            look.off = look.fault = true;
            return look;
        }

        // The lower bound of 1 keeps the division valid when the rate is 0. For example, 480
        // samples at 48000 Hz give 10 ms.
        look.latencyMs = r.latencySamples * 1000.0 / std::max (sampleRate, 1.0);
        if (r.latencySamples > 0)
            tip << "\nAdds " << juce::String (look.latencyMs, 2) << " ms of latency";
        tip << (r.sandboxed ? "\nRuns in its own sandbox" : "\nRuns inside Pondera");
        if (r.faulted && fault::lostItsWorker (r.faultReason))
        {
            look.colour = colour::red;
            tip << "\n" << describe (r.faultReason) << "\nClick to restart it.";
            look.fault = true;
        }
        else if (r.faulted)
        {
            look.colour = colour::amber;
            tip << "\n" << describe (r.faultReason) << "\nRight-click to turn it back on.";
            look.fault = true;
        }
        else if (r.bypassed || stripFxOff)
        {
            look.colour = halvoui::skin (juce::Colour (0xff3a3d44));
            tip << (stripFxOff ? "\nOff (this strip's FX are off)" : "\nOff");
            look.off = true;
        }
        return look;
    }
} // namespace

// Name, colour, flags and latency reach the screen through show(). The window and sidechain states
// are compared here instead, because show() does not take them and would return early if nothing
// else had changed.
void InsertSlotView::showPlugin (const InsertChain& chain, double sampleRate)
{
    lineIndex = -1;
    SlotReadout r;
    if (! readSlot (chain, slot, r))
        return;  // vanished since the count: the next refresh catches up

    auto look = lookOf (r, effectsOff (chain), sampleRate);
    auto& tip = look.tip;
    if (r.takesSidechain)
        tip << (r.sidechainFed ? "\nSC (blue): something feeds its sidechain. Click SC to change it."
                               : "\nSC: click to choose what feeds its sidechain.");

    if (r.editorOpen != editorOpen)
    {
        editorOpen = r.editorOpen;
        changed();
    }
    tip << (editorOpen ? "\n\nClick to close its window." : "\n\nClick to open its window; click again to close it.");
    tip << "\nClick the light to turn it on/off. Drag to move (Option/Alt-drag to copy).";

    if (r.takesSidechain != hasSidechain || r.sidechainFed != sidechainFed)
    {
        hasSidechain = r.takesSidechain;
        sidechainFed = r.sidechainFed;
        changed();
    }

    show (Kind::plugin, r.name, look.colour, look.off, look.fault, look.latencyMs);
    // Set on each refresh, outside show(), because the text can change while the row looks the
    // same, for instance when a fault has a new reason.
    setTooltip (tip);
}

// One rectangle serves both painting and hit testing, so the two cannot drift apart. It ends 4
// short of the row body's right edge: a view 131 wide has a body from 0.5 to 130.5 and a badge
// from 108.5 to 126.5.
juce::Rectangle<float> InsertSlotView::scArea() const
{
    const float w = (float) std::max (getWidth() - 1, 0), h = (float) std::max (getHeight() - 1, 0);
    return { w + 0.5f - 22.0f, 3.5f, 18.0f, h - 6.0f };
}

//==============================================================================
void InsertSlotView::mouseEnter (const juce::MouseEvent&) { hover = true; repaint(); }
void InsertSlotView::mouseExit (const juce::MouseEvent&)  { hover = false; repaint(); }

void InsertSlotView::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
}

// Starts at most one drag per press, and only after about 6 pixels, so that a shaky click stays a
// click. dragStarted then makes mouseUp ignore the release.
void InsertSlotView::mouseDrag (const juce::MouseEvent& e)
{
    if (kind != Kind::plugin || dragStarted || juce::roundToInt (e.getDistanceFromDragStart()) < 6)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    dragStarted = true;
    juce::Image image (juce::Image::ARGB, std::max (getWidth(), 1), std::max (getHeight(), 1), true);
    {
        juce::Graphics g (image);
        paintEntireComponent (g, false);
    }
    // Chain 3, slot 2 travels as "insert:3:2". The last argument lets the drag go on into other
    // JUCE windows.
    container->startDragging (dragPrefix + juce::String (chainId) + ":" + juce::String (slot), this,
                              juce::ScaledImage (image, 1.0), true);
}

void InsertSlotView::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted || kind == Kind::empty || ! getLocalBounds().contains (e.getPosition()))
        return;
    const bool popup = e.mods.isPopupMenu();

    // Every call is the last thing done: the owner may rebuild the strips,
    // which deletes this view.
    switch (kind)
    {
        case Kind::more:
            actions.showMorePlugins (chainId, slot, *this);
            return;
        case Kind::sidechainLine:
            if (! popup)
                actions.sidechainLineClicked (chainId, lineIndex);
            return;
        case Kind::plugin:
            // Tested before the lamp and the general click, since the badge lies inside the row.
            // The area is one pixel larger on each side than drawn. A right-click skips it and
            // reaches insertClicked with popup set.
            if (! popup && hasSidechain && scArea().expanded (1.0f).contains (e.position))
            {
                actions.insertSidechain (chainId, slot, localAreaToGlobal (scArea().toNearestInt()));
                return;
            }
            // The lamp's halo spans x 5 to 16; the first 20 pixels count as the lamp over the
            // row's full height.
            if (! popup && e.x < 20)
            {
                actions.insertToggled (chainId, slot);
                return;
            }
            actions.insertClicked (chainId, slot, *this, popup);
            return;
        case Kind::add:
            actions.insertClicked (chainId, slot, *this, popup);
            return;
        case Kind::empty:
            return;
    }
}

//==============================================================================
bool InsertSlotView::isInterestedInDragSource (const SourceDetails& d)
{
    return d.description.toString().startsWith (dragPrefix) && d.sourceComponent.get() != this;
}

void InsertSlotView::itemDragEnter (const SourceDetails&) { dropHover = true; repaint(); }
void InsertSlotView::itemDragExit (const SourceDetails&)  { dropHover = false; repaint(); }

void InsertSlotView::itemDropped (const SourceDetails& d)
{
    dropHover = false;
    repaint();
    // Takes "insert:3:2" apart into 3 and 2, the source chain and slot. Text with another number
    // of parts ends here without a call.
    const auto tokens = juce::StringArray::fromTokens (d.description.toString().fromFirstOccurrenceOf (dragPrefix, false, false),
                                                       ":", {});
    if (tokens.size() != 2)
        return;
    // Option/Alt is read at the moment of the drop, so the user can still choose between move and
    // copy while dragging.
    actions.insertDropped (tokens[0].getIntValue(), tokens[1].getIntValue(), chainId, slot,
                           juce::ModifierKeys::currentModifiers.isAltDown());
}

//==============================================================================
void InsertSlotView::paint (juce::Graphics& g)
{
    const float w = (float) std::max (getWidth() - 1, 0), h = (float) std::max (getHeight() - 1, 0);
    // The half-pixel offset centres a 1-pixel outline on whole pixels and keeps it sharp; the size
    // less 1 keeps it inside the view.
    const juce::Rectangle<float> body (0.5f, 0.5f, w, h);
    switch (kind)
    {
        case Kind::empty:
            if (dropHover)
            {
                g.setColour (colour::brass.withAlpha ((juce::uint8) 0x80));
                g.drawRoundedRectangle (body, 5.0f, 1.0f);
            }
            return;
        case Kind::add:           paintAddPlace (g, body); return;
        case Kind::sidechainLine: paintSidechainLine (g, body); return;
        case Kind::more:          paintMore (g, body); return;
        case Kind::plugin:        paintPlugin (g, body); return;
    }
}

void InsertSlotView::paintAddPlace (juce::Graphics& g, juce::Rectangle<float> body)
{
    const bool lit = hover || dropHover;
    juce::Path outline, dashed;
    outline.addRoundedRectangle (body, 5.0f);
    const float dashes[] { 3.0f, 3.0f };
    // createDashedStroke yields the shapes of the dashes, 3 on and 3 off, which is why the result
    // is filled and not stroked.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (lit ? colour::brass.withAlpha ((juce::uint8) 0xb2) : halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x1f));
    g.fillPath (dashed);
    g.setColour (lit ? colour::brassHi : colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.0f));
    g.drawText (dropHover ? "Drop here" : "+ Insert", body, juce::Justification::centred, true);
}

void InsertSlotView::paintSidechainLine (juce::Graphics& g, juce::Rectangle<float> body)
{
    g.setColour (juce::Colour (hover ? 0x385aa2ffu : 0x1f5aa2ffu));
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (juce::Colour (hover ? 0xcc5aa2ffu : 0x595aa2ffu));
    g.drawRoundedRectangle (body, 5.0f, 1.0f);
    g.setColour (juce::Colour (0xffbcd8ffu));
    g.setFont (halvoui::font (FontKind::regular, 10.0f));
    g.drawFittedText (text, { 6, 0, (int) std::max (body.getWidth() - 12.0f, 0.0f), (int) body.getHeight() },
                      juce::Justification::centredLeft, 1, 0.9f);
}

void InsertSlotView::paintMore (juce::Graphics& g, juce::Rectangle<float> body)
{
    const bool lit = hover || dropHover;
    g.setColour (lit ? colour::brass.withAlpha ((juce::uint8) 0x2e) : colour::slot);
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (colour::brass.withAlpha ((juce::uint8) (lit ? 0xb2 : 0x4c)));
    g.drawRoundedRectangle (body, 5.0f, 1.0f);
    g.setColour (hover ? colour::brassHi : colour::brass);
    g.setFont (halvoui::font (FontKind::medium, 11.0f));
    g.drawFittedText (text, { 6, 0, (int) std::max (body.getWidth() - 12.0f, 0.0f), (int) body.getHeight() },
                      juce::Justification::centred, 1, 0.9f);
}

void InsertSlotView::paintPlugin (juce::Graphics& g, juce::Rectangle<float> body)
{
    const float w = body.getWidth(), h = body.getHeight();
    g.setColour (hover ? halvoui::skin (juce::Colour (0xff15161a)) : colour::slot);
    g.fillRoundedRectangle (body, 5.0f);

    // The first match wins: a drop target outranks a fault, and a fault outranks an open window.
    // An open window still thickens the line when a fault has set its colour.
    const auto edge = dropHover   ? colour::brass
                      : fault     ? colour::amber.withAlpha ((juce::uint8) 0x73)
                      : editorOpen ? colour::brass.withAlpha ((juce::uint8) 0xbf)
                                   : halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x0a);
    g.setColour (edge);
    g.drawRoundedRectangle (body, 5.0f, dropHover || editorOpen ? 1.5f : 1.0f);

    const juce::Point<float> lamp (10.5f, h / 2.0f + 0.5f);
    if (! off)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (lamp));
    }
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (lamp));

    // The name starts at x 18 and its width is cut from the right in steps. A body 130 wide gives
    // 108; the SC badge leaves 86 of that, and the latency box leaves 56. The min and max calls
    // keep it from going below 0 in a narrow row.
    float nameWidth = std::max (std::max (w + 0.5f - 18.5f, 0.0f) - 4.0f, 0.0f);
    if (hasSidechain)
    {
        paintSidechainBadge (g);
        nameWidth -= std::min (nameWidth, 22.0f);
    }
    if (latencyMs >= 5.0)
    {
        const float boxWidth = std::min (nameWidth, 30.0f);
        g.setColour (colour::amber);
        g.setFont (halvoui::font (FontKind::medium, 9.0f));
        g.drawText (juce::String (juce::roundToInt (latencyMs)) + "ms",
                    juce::Rectangle<float> (18.0f + nameWidth - boxWidth, 0.5f, boxWidth, h),
                    juce::Justification::centredRight, true);
        nameWidth -= boxWidth;
    }
    g.setColour (off ? colour::text3 : colour::pluginTxt);
    g.setFont (halvoui::font (FontKind::regular, 11.0f));
    g.drawFittedText (text, { 18, 0, (int) nameWidth, (int) h }, juce::Justification::centredLeft, 1, 1.0f);
}

void InsertSlotView::paintSidechainBadge (juce::Graphics& g)
{
    const auto badge = scArea();
    g.setColour (sidechainFed ? juce::Colour (0x4c5aa2ffu) : halvoui::skin (juce::Colour (0xff2a2c32)));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (sidechainFed ? juce::Colour (0xffbcd8ffu) : colour::text3);
    g.setFont (halvoui::font (FontKind::semiBold, 8.5f));
    g.drawText ("SC", badge, juce::Justification::centred, false);
}
} // namespace cindral
