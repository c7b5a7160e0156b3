/*
 * Lays out and paints a text panel: a paragraph, two lists side by side, and a retention box that
 * holds two links. Sizes start from the text: heightFor adds up the wrapped heights for a proposed
 * width, and once the card has its size the area methods divide it again from getWidth() and
 * getHeight(). Both directions rely on the same margins and gaps, so an offset changed in one
 * place has to change in heightFor, the area methods, paint and resized together.
 */
#include "ui/privacy/DetailsCard.h"

namespace halvo::privacy
{
namespace
{
    const juce::String paragraph = "Only if you said yes. Each computer gets a random ID that isn't linked to your "
                                   "name, email or licence.";

    juce::String retention()
    {
        return juce::String ("Reports are kept for up to 24 months, are used only by Halvo Audio to improve its "
                             "products and plan what to build, and are never sold. Turn sharing off any time and it "
                             "stops at once. To have this computer's data deleted, email ")
             + contactEmail + ".";
    }

    // A function rather than a constant, so no font is created during static initialisation.
    juce::Font smallFont() { return look::font (14.0f, false); }
} // namespace

DetailsCard::DetailsCard (const AppText& appText)
    : email ("Email " + juce::String (contactEmail), 14.0f),
      page ("Full details: " + shortPageAddress(), 14.0f),
      text (appText)
{
    setTitle ("Exactly what we collect");

    back.onClick = [this]
    {
        // An opener's onBack swaps another card into the overlay, so nothing here touches this
        // card after the call.
        if (onBack)
            onBack();
        else
            done();
    };
    email.onClick = [] { openAddress ("mailto:" + juce::String (contactEmail)); };
    page.onClick = [] { openAddress (privacyPageUrl); };

    addAndMakeVisible (back);
    addAndMakeVisible (email);
    addAndMakeVisible (page);
}

DetailsCard::~DetailsCard() = default;

juce::String DetailsCard::shortPageAddress()
{
    // Keeps what follows "://" and drops trailing slashes. fromFirstOccurrenceOf returns an empty
    // string when the marker is absent, so privacyPageUrl has to carry a scheme.
    return juce::String (privacyPageUrl).fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
}

juce::StringArray DetailsCard::collected() const
{
    // The features line comes from the product and may wrap, so this list's height differs between
    // products and has to be measured, not counted in lines.
    return { "Which Halvo Audio plug-ins and apps you open, and for how long",
             text.features,
             "Your operating system version",
             "Sample rate, buffer size, processor type",
             "Crashes and errors, with the product version",
             "Your country (from the computer's settings), for pricing and language" };
}

juce::StringArray DetailsCard::neverCollected()
{
    return { "Your audio, recordings or anything you hear",
             "Song, session, track or file names",
             "Your name, email or IP address in the reports",
             "Other programs or plug-ins on your computer",
             "Keystrokes, screenshots or your location" };
}

int DetailsCard::paragraphHeight (int cardWidth) const
{
    // The 80 is a 40-pixel margin on each side; jmax stops the width going negative while the card
    // has no size yet.
    return look::textHeight (paragraph, smallFont(), juce::jmax (0, cardWidth - 80), 1.45f);
}

int DetailsCard::listHeight (const juce::StringArray& items, int listWidth)
{
    // 18 above and below, the 16-pixel heading, then each item and its gap.
    int height = 52;
    // The 40 matches the 20-pixel inset that drawList takes on each side. Two items of 17 pixels
    // each give 52 + 26 + 26 = 104.
    for (const auto& item : items)
        height += 9 + look::textHeight (item, smallFont(), juce::jmax (0, listWidth - 40), 1.45f);
    return height;
}

int DetailsCard::footerHeight() const
{
    // Reads the card's current width, so the result means something only once the card has been
    // sized; heightFor measures the same text from its own argument instead. The 52 is 14 above
    // the text and 38 below it, where the links sit.
    return look::textHeight (retention(), smallFont(), juce::jmax (0, getWidth() - 120), 1.55f) + 52;
}

int DetailsCard::heightFor (int width) const
{
    // Has to equal the width leftListArea gives, or the text would wrap differently from what was
    // measured: at 760 both come to 332.
    const int listWidth = (width - 96) / 2;
    const int lists = juce::jmax (listHeight (collected(), listWidth), listHeight (neverCollected(), listWidth));
    const int retentionText = look::textHeight (retention(), smallFont(), juce::jmax (0, width - 120), 1.55f);
    // The 204 is the fixed part: 100 above the lists apart from the paragraph, 18 between the
    // lists and the box, 52 inside the box and 34 below it. The taller list decides, because both
    // panels share one height.
    return 204 + paragraphHeight (width) + lists + retentionText;
}

juce::Rectangle<int> DetailsCard::footerArea() const
{
    const int cw = juce::jmax (0, getWidth() - 80);
    const int fh = footerHeight();
    const int ly = 82 + paragraphHeight (getWidth()) + 18;
    // Normally anchored 34 pixels above the bottom edge. On a card shorter than heightFor asks
    // for, the box stops 18 pixels below the top of the lists, where their height reaches zero.
    const int fy = juce::jmax (ly + 18, getHeight() - 34 - fh);
    return { 40, fy, cw, fh };
}

juce::Rectangle<int> DetailsCard::leftListArea() const
{
    const int cw = juce::jmax (0, getWidth() - 80);
    const int ly = 82 + paragraphHeight (getWidth()) + 18;
    // At the height heightFor returns, this is exactly the taller list: (118 + paragraph + list) -
    // 18 - (100 + paragraph).
    const int lh = juce::jmax (0, footerArea().getY() - 18 - ly);
    return { 40, ly, juce::jmax (0, (cw - 16) / 2), lh };
}

juce::Rectangle<int> DetailsCard::rightListArea() const
{
    const auto left = leftListArea();
    const int cw = juce::jmax (0, getWidth() - 80);
    // Takes whatever the left panel leaves, so an odd pixel lands here: a cw of 621 gives 302 on
    // the left and 303 on the right.
    return { left.getRight() + 16, left.getY(), juce::jmax (0, cw - left.getWidth() - 16), left.getHeight() };
}

void DetailsCard::drawList (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& heading,
                            juce::Colour headingColour, juce::Colour borderColour, const juce::StringArray& items) const
{
    g.setColour (colours::panelFill);
    g.fillRoundedRectangle (area.toFloat(), 12.0f);
    g.setColour (borderColour);
    // A one-pixel line is centred on its path, so the half-pixel inset keeps the border inside the
    // filled panel.
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 12.0f, 1.0f);

    auto inner = area.reduced (20, 18);
    g.setColour (headingColour);
    g.setFont (look::spaced (look::font (13.0f, true), 0.08f));
    g.drawText (heading, inner.removeFromTop (16), juce::Justification::centredLeft, true);

    for (const auto& item : items)
    {
        // The gap and the measure repeat those in listHeight; if the two drift apart, the items no
        // longer fit the panel.
        inner.removeFromTop (9);
        const int h = look::textHeight (item, smallFont(), inner.getWidth(), 1.45f);
        look::drawText (g, item, smallFont(), colours::heading, inner.removeFromTop (h).withHeight (h), 1.45f);
    }
}

void DetailsCard::paint (juce::Graphics& g)
{
    Card::paint (g);
    const int cw = juce::jmax (0, getWidth() - 80);

    g.setColour (colours::heading);
    g.setFont (look::font (24.0f, true));
    g.drawText ("Exactly what we collect", juce::Rectangle<int> (40, 34, cw, 30), juce::Justification::centredLeft, true);

    look::drawText (g, paragraph, smallFont(), colours::muted, { 40, 82, cw, paragraphHeight (getWidth()) }, 1.5f);

    drawList (g, leftListArea(), "WE COLLECT", colours::teal, colours::tealBorder, collected());
    drawList (g, rightListArea(), "WE NEVER COLLECT", colours::coral, colours::coralBorder, neverCollected());

    const auto footer = footerArea();
    g.setColour (colours::panelFill);
    g.fillRoundedRectangle (footer.toFloat(), 12.0f);
    g.setColour (colours::panelBorder);
    g.drawRoundedRectangle (footer.toFloat().reduced (0.5f), 12.0f, 1.0f);
    look::drawText (g, retention(), smallFont(), colours::body,
                    { 60, footer.getY() + 14, juce::jmax (0, getWidth() - 120), juce::jmax (0, footer.getHeight() - 52) }, 1.55f);
}

void DetailsCard::resized()
{
    const int cw = juce::jmax (0, getWidth() - 80);
    const int backWidth = juce::jmin (cw, back.widthNeeded());
    back.setBounds (40 + cw - backWidth, 34, backWidth, 30);

    const int row = juce::jmax (0, getWidth() - 120);
    const int emailWidth = juce::jmin (row, email.widthNeeded());
    // The box ends 34 pixels above the bottom of the card, so this row, 68 up and 20 high, leaves
    // 14 pixels beneath it inside the box.
    email.setBounds (60, getHeight() - 68, emailWidth, 20);
    // Gets only what the e-mail link leaves: with a row of 640 and an e-mail link of 200, at most
    // 426, and never less than zero.
    page.setBounds (60 + emailWidth + 14, getHeight() - 68,
                    juce::jmax (0, juce::jmin (row - emailWidth - 14, page.widthNeeded())), 20);
}
} // namespace halvo::privacy
