/*
 * Paints the consent question and places its three controls, passing each click to the callback
 * its owner has set. The body text is the only part whose height varies: bodyHeight measures it
 * for heightFor, paint and resized, and what lies below it moves down by that amount.
 */
#include "ui/privacy/QuestionCard.h"

#include "ui/privacy/Look.h"

namespace halvo::privacy
{
const juce::String QuestionCard::title = "Help make Halvo Audio better?";
const juce::String QuestionCard::body = "Share anonymous usage and crash reports so we can fix things faster and "
                                        "build what you need. Never your audio or file names.";

namespace
{
    // A lambda, so the font is made when used and not during static initialisation.
    const auto bodyFont = [] { return look::font (15.0f, false); };
}

QuestionCard::QuestionCard()
{
    // The texts are painted rather than held in child components, so this is how a screen reader
    // gets them.
    setTitle (title);
    setDescription (body);

    yes.onClick = [this] { if (onAnswer) onAnswer (true); };
    no.onClick = [this] { if (onAnswer) onAnswer (false); };
    details.onClick = [this] { if (onDetails) onDetails(); };

    addAndMakeVisible (yes);
    addAndMakeVisible (no);
    addAndMakeVisible (details);
}

QuestionCard::~QuestionCard() = default;

int QuestionCard::bodyHeight (int cardWidth) const
{
    return look::textHeight (body, bodyFont(), juce::jmax (0, cardWidth - 68), 1.55f);
}

int QuestionCard::heightFor (int width) const
{
    // The 266 is 134 above the body, 22 down to the buttons, their 46, another 18, the bottom
    // row's 18 and a margin of 28.
    return bodyHeight (width) + 266;
}

void QuestionCard::paint (juce::Graphics& g)
{
    Card::paint (g);
    const int cw = juce::jmax (0, getWidth() - 68);
    const int bh = bodyHeight (getWidth());

    g.setColour (colours::gold);
    g.drawEllipse (37.0f, 35.0f, 28.0f, 28.0f, 2.0f);
    // Height 49 is the middle of the circle, 35 + 14.
    g.drawLine (37.0f, 49.0f, 65.0f, 49.0f, 2.0f);

    g.setColour (colours::muted);
    g.setFont (look::spaced (look::font (13.0f, false), 0.12f));
    g.drawText ("HALVO AUDIO", juce::Rectangle<int> (80, 32, juce::jmax (0, cw - 46), 34), juce::Justification::centredLeft, true);

    g.setColour (colours::heading);
    g.setFont (look::font (26.0f, true));
    g.drawText (title, juce::Rectangle<int> (34, 84, cw, 32), juce::Justification::centredLeft, true);

    look::drawText (g, body, bodyFont(), colours::body, { 34, 134, cw, bh }, 1.55f);

    g.setColour (colours::muted);
    g.setFont (look::font (13.0f, false));
    g.drawText ("Change it any time in Settings", juce::Rectangle<int> (34, 220 + bh, cw, 18),
                juce::Justification::centredRight, true);
}

void QuestionCard::resized()
{
    const int cw = juce::jmax (0, getWidth() - 68);
    const int bh = bodyHeight (getWidth());
    // At 600 wide, cw is 532 and half is 260, so the second button runs from 306 to 566, 34 short
    // of the edge. It also takes the odd pixel when cw - 12 is odd.
    const int half = juce::jmax (0, (cw - 12) / 2);

    yes.setBounds (34, 156 + bh, half, 46);
    no.setBounds (34 + half + 12, 156 + bh, juce::jmax (0, cw - half - 12), 46);
    details.setBounds (34, 220 + bh, juce::jmin (cw, details.widthNeeded()), 18);
}
} // namespace halvo::privacy
