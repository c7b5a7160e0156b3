/*
 * Shows a help card beside a component once the mouse has rested on it. A single instance listens
 * to mouse events across the desktop; a move finds the nearest component with a help text, makes
 * it pending and restarts a timer. When the timer fires, the state of the mouse is checked again,
 * the texts are gathered, and the card is sized, placed and shown in the component's own window.
 * Leaving, pressing or scrolling takes the card away. The pending, shown and pressed components
 * are the state that ties these handlers together.
 */
#include "halvoui/HelpCards.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookAndFeel.h"
#include "halvoui/Paragraph.h"
#include "halvoui/Skin.h"

namespace halvoui
{
namespace
{
const juce::Identifier helpId { "help" }, helpTitleId { "helpTitle" }, helpHowId { "helpHow" },
                       helpValueId { "helpValue" }, helpAreaId { "helpArea" }, isLabelId { "isLabel" };

constexpr int maxCardWidth = 292;
constexpr float bodyLineSpacing = 1.5f;

juce::Font bodyFont() { return font (FontKind::regular, 12.0f); }

// Returns a reference to the static pointer, so that installing and removing can change it in
// place.
HelpCards*& installed()
{
    static HelpCards* instance = nullptr;
    return instance;
}

juce::Rectangle<int> boundsIn (juce::Component& top, juce::Component& c)
{
    return top.getLocalArea (&c, c.getLocalBounds());
}

// An empty rectangle contributes nothing, not even its position.
juce::Rectangle<int> unite (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a.getUnion (b);
}
} // namespace

HelpCards* helpInstance()
{
    return installed();
}

void installHelpCards (bool enabled)
{
    auto*& instance = installed();
    // The instance is created and registered once, even when called with false; later calls only
    // switch it on or off.
    if (instance == nullptr)
    {
        instance = new HelpCards();
        juce::Desktop::getInstance().addGlobalMouseListener (instance);
    }
    instance->setEnabled (enabled);
}

void removeHelpCards()
{
    auto*& instance = installed();
    delete instance;
    // Clearing the pointer makes helpInstance return null and lets a later install start afresh.
    // The destructor itself takes the listener off the desktop.
    instance = nullptr;
}

//==============================================================================
HelpCards::Card::Card()
{
    setAlwaysOnTop (true);
    // The card lets the mouse through, so appearing under the pointer does not take hover or
    // clicks from the component it explains.
    setInterceptsMouseClicks (false, false);
}

void HelpCards::Card::paint (juce::Graphics& g)
{
    // The panel is 4 pixels smaller than the component each way and starts at (2, 2), leaving room
    // for the shadow. The lower limit of zero keeps a tiny card from getting negative sizes.
    const float sw = (float) juce::jmax (getWidth() - 4, 0), sh = (float) juce::jmax (getHeight() - 4, 0);

    g.setColour (skin (juce::Colours::black.withAlpha ((juce::uint8) 0x73)));
    g.fillRoundedRectangle (2.0f, 5.0f, sw, sh, 10.0f);

    g.setGradientFill (juce::ColourGradient::vertical (skin (juce::Colour (0xff201d19)), 2.0f,
                                                       skin (juce::Colour (0xff121110)), sh + 2.0f));
    g.fillRoundedRectangle (2.0f, 2.0f, sw, sh, 10.0f);

    g.setColour (skin (juce::Colours::white.withAlpha ((juce::uint8) 0x1a)));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (sw - 1.0f, 0.0f), juce::jmax (sh - 1.0f, 0.0f), 10.0f, 1.0f);

    g.setColour (colours::gold.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (16.0f, 2.0f, 26.0f, 2.0f, 1.0f);

    // The content is used up from both ends: the heading strip comes off the top and the how line
    // off the bottom, and the body text gets what remains between them.
    auto content = juce::Rectangle<float> (16.0f, 14.0f, juce::jmax (sw - 28.0f, 0.0f), juce::jmax (sh - 24.0f, 0.0f));

    if (title.isNotEmpty() || value.isNotEmpty())
    {
        // Title and value share this strip, so it is reserved as soon as either is present. A long
        // title is cut with an ellipsis.
        const auto head = content.removeFromTop (juce::jmin (content.getHeight(), 18.0f));
        g.setColour (colours::gold);
        g.setFont (font (FontKind::semiBold, 10.5f).withExtraKerningFactor (0.16f));
        g.drawText (title.toUpperCase(), head, juce::Justification::centredLeft, true);
        g.setColour (colours::text);
        g.setFont (font (FontKind::displaySemiBold, 15.0f));
        g.drawText (value, head, juce::Justification::centredRight, false);
        content.removeFromTop (juce::jmin (content.getHeight(), 6.0f));
    }

    if (how.isNotEmpty())
    {
        const auto line = content.removeFromBottom (juce::jmin (content.getHeight(), 14.0f));
        g.setColour (skin (juce::Colour (0xff8a8377)));
        g.setFont (font (FontKind::medium, 10.0f));
        g.drawText (how, line, juce::Justification::centredLeft, true);
    }

    paragraph (body, bodyFont(), bodyLineSpacing, content.getWidth(), skin (juce::Colour (0xffd9d2c5))).draw (g, content);
}

//==============================================================================
HelpCards::HelpCards()
{
    // The timer callback asks for the mouse state through these functions at the moment it fires,
    // since it may have changed since the last move. Being over a child counts as being over the
    // component.
    pointer.anyButtonDown = [] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };
    pointer.isOver = [] (juce::Component& c) { return c.isMouseOver (true); };
}

HelpCards::~HelpCards()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
    // The card is a member that sits in some window's child list, so it is taken out of that list
    // before it is destroyed.
    if (auto* parent = card.getParentComponent())
        parent->removeChildComponent (&card);
    pending = nullptr;
    shownFor = nullptr;
    pressed = nullptr;
}

void HelpCards::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    if (! enabled)
    {
        stopTimer();
        hideCard();
        pending = nullptr;
    }
}

void HelpCards::hideCard()
{
    card.setVisible (false);
    shownFor = nullptr;
}

juce::String HelpCards::helpTextOf (juce::Component& c)
{
    const auto& properties = c.getProperties();
    // A help property wins over the tooltip even when it is empty, so setting it to an empty text
    // silences a component's own tooltip.
    if (properties.contains (helpId))
        return properties[helpId].toString();
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

juce::Component* HelpCards::explainedBy (juce::Component* c)
{
    // Looks at the component itself and up to three ancestors, nearest first. The text box inside
    // a slider, for example, is explained by the slider when it has no help of its own.
    for (int level = 0; level < 4 && c != nullptr; ++level, c = c->getParentComponent())
        if (helpTextOf (*c).isNotEmpty())
            return c;
    return nullptr;
}

void HelpCards::mouseMove (const juce::MouseEvent& e)
{
    if (! enabled)
        return;

    auto* target = explainedBy (e.eventComponent);
    // Moving about within the component already explained leaves its card standing.
    if (target != nullptr && target == shownFor.get())
        return;

    // After a press the same component gets no card while the mouse stays on it; moving to another
    // target, or to none, lifts that block.
    if (pressed != nullptr && target != pressed.get())
        pressed = nullptr;
    if (target != nullptr && target == pressed.get())
        return;

    hideCard();
    pending = target;

    // Each move restarts the full wait, so a card comes only after the pointer has been still for
    // restMs.
    if (target != nullptr)
        startTimer (restMs);
    else
        stopTimer();
}

void HelpCards::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void HelpCards::mouseExit (const juce::MouseEvent& e)
{
    // A null component would compare equal to an empty shownFor or pending and wrongly pass the
    // next test.
    if (e.eventComponent == nullptr)
        return;
    // Leaving a component that is neither shown nor pending, such as a child of the explained one,
    // must not cancel the card.
    if (e.eventComponent != shownFor.get() && e.eventComponent != pending.get())
        return;

    stopTimer();
    hideCard();
    pending = nullptr;
}

void HelpCards::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();
    hideCard();
    pending = nullptr;
    // Remembers the explained component rather than the one clicked, because mouseMove compares it
    // with the result of explainedBy.
    pressed = explainedBy (e.eventComponent);
}

void HelpCards::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    stopTimer();
    hideCard();
    // With nothing pending and the timer stopped, a new move or enter is needed before a card can
    // appear.
    pending = nullptr;
}

HelpCards::Texts HelpCards::textsFor (juce::Component& c)
{
    const auto body = helpTextOf (c).trim();
    if (body.isEmpty())
        return {};

    const auto& properties = c.getProperties();
    auto title = properties[helpTitleId].toString();
    auto how = properties[helpHowId].toString();
    juce::String value;

    // Without a title property the button text is used, then the component name. Only such a
    // derived title is dropped for being too long; one set by property is kept at any length.
    if (title.isEmpty())
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            title = button->getButtonText();
        if (title.isEmpty())
            title = c.getName();
        if (title.length() > maxTitleLength)
            title = {};
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        value = slider->getTextFromValue (slider->getValue());
        if (how.isEmpty())
            how = juce::String::fromUTF8 ("Drag it \xc2\xb7 double-click to reset");
    }
    else if (dynamic_cast<juce::ComboBox*> (&c) != nullptr)
    {
        if (how.isEmpty())
            how = "Click to choose";
    }
    else if (dynamic_cast<juce::Button*> (&c) != nullptr)
    {
        if (how.isEmpty())
            how = "Click";
    }

    // Comes after the slider branch so that an explicit value replaces the slider's own text.
    if (properties.contains (helpValueId))
        value = properties[helpValueId].toString();

    // A help text "what | how" brings its own how line, which wins over the
    // property and the defaults; a part after a second bar is not shown.
    juce::StringArray parts;
    // Joining and splitting at the bars lets a bar in the body push the default how line out of
    // fourth place. The body "Sets the level | Scroll" with the default "Click" gives "Scroll" as
    // parts[3] and "Click" as the ignored parts[4]. Trimming empties blank parts but does not
    // remove them, so the indices hold.
    parts.addTokens (title + " | " + value + " | " + body + " | " + how, "|", {});
    parts.trim();

    Texts texts;
    texts.title = parts[0];
    texts.value = parts[1];
    texts.body = parts[2];
    texts.how = parts[3];
    return texts;
}

juce::Point<int> HelpCards::cardSizeFor (const Texts& texts, int topWidth)
{
    const int w = juce::jmin (topWidth, maxCardWidth);
    int height = paragraphHeight (texts.body, bodyFont(), bodyLineSpacing, (float) (w - 40));
    // The 24 extra pixels for a heading are its 18 pixel line and the 6 pixel gap below it in
    // paint.
    height += (texts.title.isNotEmpty() || texts.value.isNotEmpty()) ? 48 : 24;
    if (texts.how.isNotEmpty())
        height += 22;
    // The 12 pixels taken off match the 6 pixel margin that place keeps on each side: a window 200
    // wide gives a card of 188, and the widest card is 280.
    return { w - 12, height };
}

juce::Rectangle<int> HelpCards::anchorFor (juce::Component& c, juce::Component& top)
{
    auto anchor = boundsIn (top, c);
    // A small control gets 16 pixels more above and below, which moves the card further away from
    // it.
    if (c.getWidth() <= 64 && c.getHeight() <= 64)
        anchor = anchor.withTop (anchor.getY() - 16).withBottom (anchor.getBottom() + 16);

    auto* parent = c.getParentComponent();
    if (parent == nullptr)
        return anchor;

    // A parent that is marked as a help area or fits closely joins the anchor. For a 40 by 40
    // control the limit is 104 by 104. The top component is excluded, as it would make the whole
    // window the anchor.
    if (parent != &top
        && (flag (*parent, helpAreaId)
            || (parent->getWidth() <= 2 * c.getWidth() + 24 && parent->getHeight() <= 2 * c.getHeight() + 24)))
        anchor = unite (anchor, boundsIn (top, *parent));

    for (auto* sibling : parent->getChildren())
    {
        if (sibling == &c || ! sibling->isVisible())
            continue;
        if (dynamic_cast<juce::Label*> (sibling) == nullptr && ! flag (*sibling, isLabelId))
            continue;

        // A label joins when it overlaps the anchor horizontally and lies at most 18 pixels above
        // or below it. The anchor grows during the loop, so later siblings are measured against
        // the enlarged area.
        const auto r = boundsIn (top, *sibling);
        if (r.getX() < anchor.getRight() && r.getRight() > anchor.getX()
            && r.getY() - anchor.getBottom() <= 18 && anchor.getY() - r.getBottom() <= 18)
            anchor = unite (anchor, r);
    }
    return anchor;
}

juce::Rectangle<int> HelpCards::place (juce::Rectangle<int> anchor, juce::Point<int> size, juce::Point<int> topSize)
{
    const int cw = size.x, ch = size.y, tw = topSize.x, th = topSize.y;

    int x, y;
    // Below the anchor is preferred, above it comes second. In a window 300 high, an anchor from
    // 200 to 240 and a card 100 high would end at 346, so the card goes above at y = 94.
    if (anchor.getBottom() + 6 + ch <= th - 4)
        y = anchor.getBottom() + 6;
    else
        y = anchor.getY() - ch - 6;

    // With no room above either, the card goes beside the anchor, on the right if it fits there
    // and otherwise on the left.
    if (y > 3)
    {
        x = anchor.getX() + anchor.getWidth() / 2 - cw / 2;
    }
    else
    {
        y = anchor.getY();
        x = anchor.getRight() + 8 + cw <= tw ? anchor.getRight() + 8 : anchor.getX() - cw - 8;
    }

    // Shrinks the card to the window less its margins, then pushes it inside them. A card 280 wide
    // centred on x = 120 would start at -20 and is moved to 6.
    const int w = juce::jmin (cw, juce::jmax (tw - 12, 0));
    const int h = juce::jmin (ch, juce::jmax (th - 12, 0));
    x = juce::jmax (6, juce::jmin (x, juce::jmax (tw - 12 - w, 0) + 6));
    y = juce::jmax (6, juce::jmin (y, juce::jmax (th - 12 - h, 0) + 6));
    return { x, y, w, h };
}

void HelpCards::timerCallback()
{
    // JUCE timers repeat, so it is stopped to make this a single shot per rest.
    stopTimer();

    auto* target = pending.get();
    if (target == nullptr || pointer.anyButtonDown() || ! pointer.isOver (*target))
        return;

    // While a modal component is open, only that component and its descendants may be explained.
    if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        if (target != modal && ! modal->isParentOf (target))
            return;

    showCardFor (*target);
}

void HelpCards::showCardFor (juce::Component& c)
{
    if (helpTextOf (c).trim().isEmpty())
        return;
    const auto texts = textsFor (c);

    auto* top = c.getTopLevelComponent();
    if (top == &card)
        return;
    // The card moves to the target's own window before it is placed, because its bounds are
    // relative to that window.
    if (card.getParentComponent() != top)
        top->addChildComponent (card);

    card.title = texts.title;
    card.value = texts.value;
    card.body = texts.body;
    card.how = texts.how;

    const auto size = cardSizeFor (texts, top->getWidth());
    card.setBounds (place (anchorFor (c, *top), size, { top->getWidth(), top->getHeight() }));
    card.setVisible (true);
    // Brings the card forward without taking the keyboard focus.
    card.toFront (false);
    card.repaint();
    // From here on mouseMove keeps the card for this component and mouseExit knows to hide it.
    shownFor = &c;
}
} // namespace halvoui
