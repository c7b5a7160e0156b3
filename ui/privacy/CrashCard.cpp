/*
 * Lays out and paints the question about a crash report and the short reply to a yes or no about
 * sharing. CrashCard hands its answer to onAnswer and does not close itself, while ThanksCard
 * closes through done(). In CrashCard, heightFor, paint and resized build on the same titleHeight
 * and bodyHeight, so their fixed offsets have to change together.
 */
#include "ui/privacy/CrashCard.h"

namespace halvo::privacy
{
namespace
{
    const juce::String crashBody = "Send the crash report so we can fix it? It holds technical details only: the app "
                                   "and version, your system, and where in our code it stopped. No audio or file names.";
}

CrashCard::CrashCard (const AppText& appText)
    : text (appText)
{
    // Set before any measuring, as titleHeight and paint read the title back through getTitle().
    setTitle (text.appName + " closed unexpectedly last time");
    alwaysTick.setToggleState (true, juce::dontSendNotification);

    send.onClick = [this] { if (onAnswer) onAnswer (true, alwaysTick.getToggleState()); };
    // Declining passes false as the second value even while the box is ticked, as it is from the
    // start.
    dontSend.onClick = [this] { if (onAnswer) onAnswer (false, false); };

    addAndMakeVisible (alwaysTick);
    addAndMakeVisible (send);
    addAndMakeVisible (dontSend);
}

CrashCard::~CrashCard() = default;

int CrashCard::titleHeight (int cardWidth) const
{
    // Font, width and line factor match the drawText call in paint; if one changes alone, the
    // space reserved no longer fits the text.
    return look::textHeight (getTitle(), look::font (22.0f, true), juce::jmax (0, cardWidth - 64), 1.2f);
}

int CrashCard::bodyHeight (int cardWidth) const
{
    return look::textHeight (crashBody, look::font (15.0f, false), juce::jmax (0, cardWidth - 64), 1.55f);
}

int CrashCard::heightFor (int width) const
{
    // The 176 is 60 for the gaps down to the tick box, 42 from there to the buttons, 46 for the
    // buttons and 28 below them.
    return titleHeight (width) + bodyHeight (width) + 176;
}

void CrashCard::paint (juce::Graphics& g)
{
    Card::paint (g);
    const int cw = juce::jmax (0, getWidth() - 64);
    const int th = titleHeight (getWidth());
    look::drawText (g, getTitle(), look::font (22.0f, true), colours::heading, { 32, 28, cw, th }, 1.2f);
    look::drawText (g, crashBody, look::font (15.0f, false), colours::body,
                    { 32, 44 + th, cw, bodyHeight (getWidth()) }, 1.55f);
}

void CrashCard::resized()
{
    const int cw = juce::jmax (0, getWidth() - 64);
    const int top = 60 + titleHeight (getWidth()) + bodyHeight (getWidth());
    const int half = juce::jmax (0, (cw - 12) / 2);
    alwaysTick.setBounds (32, top, cw, 22);
    send.setBounds (32, top + 42, half, 46);
    // Takes what the first button left, so an odd width loses no pixel: cw 437 gives 212 there and
    // 213 here.
    dontSend.setBounds (32 + half + 12, top + 42, juce::jmax (0, cw - half - 12), 46);
}

ThanksCard::ThanksCard (bool answeredYes)
    : sharing (answeredYes)
{
    ok.onClick = [this] { done(); };
    addAndMakeVisible (ok);
}

ThanksCard::~ThanksCard() = default;

void ThanksCard::paint (juce::Graphics& g)
{
    Card::paint (g);
    const int w = juce::jmax (0, getWidth() - 48);
    g.setColour (colours::heading);
    g.setFont (look::font (17.0f, true));
    g.drawText (sharing ? "Thank you. Sharing is on." : "No problem. Nothing is shared.",
                juce::Rectangle<int> (24, 24, w, 24), juce::Justification::centred, true);
    g.setColour (colours::muted);
    g.setFont (look::font (14.0f, false));
    g.drawText ("You can change this any time in Settings.", juce::Rectangle<int> (24, 60, w, 20),
                juce::Justification::centred, true);
}

void ThanksCard::resized()
{
    ok.setBounds ((getWidth() - 120) / 2, getHeight() - 68, 120, 44);
}
} // namespace halvo::privacy
