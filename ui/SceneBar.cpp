/*
 * Draws the strip that tells where the show stands and steps through it with Back and GO. The bar
 * keeps no copy of the scene state: clicks go straight to the SceneManager, and both updateButtons
 * and paint read the count and the current index from it afresh. Small static functions turn those
 * two numbers into button states, texts and the next index. resized sets labelBox, which paint
 * draws in and mouseUp tests.
 */
#include "ui/SceneBar.h"

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "model/SceneManager.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
using halvoui::FontKind;
namespace colour = theme::colour;
} // namespace

SceneBar::SceneBar (SceneManager& s) : scenes (s)
{
    backButton.setTooltip ("Back to the previous scene (Page Up)");
    backButton.onClick = [this] { scenes.back(); };
    goButton.getProperties().set (CindralLookAndFeel::primaryButton, true);
    goButton.setTooltip ("Recall the next scene (Space or Page Down, or your MIDI pedal)");
    goButton.onClick = [this] { scenes.go(); };
    addAndMakeVisible (backButton);
    addAndMakeVisible (goButton);
    updateButtons();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

SceneBar::~SceneBar() = default;

bool SceneBar::backEnabled (int, int current) { return current > 0; }

// An index of -1 means that no scene is current, so with 3 scenes -1 allows GO (0 < 3) and 2 does
// not (3 < 3 fails).
bool SceneBar::goEnabled (int count, int current) { return count != 0 && current >= -1 && current + 1 < count; }

int SceneBar::nextIndex (int count, int current)
{
    // With 3 scenes, current -1 gives 0 and current 2 gives 3, which is past the end and becomes
    // -1. With no scenes 0 < 0 fails, so the answer is -1 as well.
    const int next = juce::jmax (-1, current) + 1;
    return next < count ? next : -1;
}

juce::String SceneBar::positionText (int count, int current)
{
    if (count <= 0)
        return "SCENES";
    // A current index outside the list falls back to the plain count, so 3 scenes with index 3
    // never read "SCENE 4 OF 3".
    if (current < 0 || current >= count)
        return juce::String (count) + (count == 1 ? " SCENE" : " SCENES");
    return "SCENE " + juce::String (current + 1) + " OF " + juce::String (count);
}

juce::String SceneBar::idleText (int count)
{
    return count > 0 ? "Press GO to start" : "Click to add scenes";
}

void SceneBar::updateButtons()
{
    const int count = scenes.getNumScenes(), current = scenes.getCurrentIndex();
    backButton.setEnabled (backEnabled (count, current));
    goButton.setEnabled (goEnabled (count, current));
    // The label box has no state of its own to set; its texts follow the manager only when paint
    // runs again.
    repaint();
}

void SceneBar::mouseUp (const juce::MouseEvent& e)
{
    if (labelBox.contains (e.getPosition()) && onOpenList)
        onOpenList();
}

void SceneBar::resized()
{
    const int W = getWidth(), h = juce::jmax (0, getHeight() - 28);
    const int goW = juce::jmin (86, W);
    goButton.setBounds (W - goW, 14, goW, h);
    // x is the right edge still free, and it goes negative on a very narrow bar, hence the clamps
    // below. At W = 300, GO takes 214-300, Back 168-208 and the label box 0-158.
    int x = W - goW - 6;
    const int backW = juce::jlimit (0, 40, x);
    backButton.setBounds (x - backW, 14, backW, h);
    x -= backW + 10;
    labelBox = { 0, 14, juce::jmax (0, x), h };
}

void SceneBar::paint (juce::Graphics& g)
{
    const auto box = labelBox.toFloat();
    g.setColour (colour::well);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x0f));
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (0.0f, box.getWidth() - 1.0f),
                            juce::jmax (0.0f, box.getHeight() - 1.0f), 8.0f, 1.0f);

    const int count = scenes.getNumScenes(), current = scenes.getCurrentIndex();
    auto text = labelBox.reduced (12, 5);
    const auto top = text.removeFromTop (juce::jmin (14, text.getHeight()));
    auto lower = text;

    g.setColour (colour::text3);
    theme::drawTracked (g, positionText (count, current), top.toFloat(), halvoui::font (FontKind::medium, 9.5f), 0.14f,
                        juce::Justification::centredLeft);

    const int next = nextIndex (count, current);
    if (const auto* scene = scenes.getScene (next))
    {
        const auto nameFont = halvoui::font (FontKind::regular, 12.0f);
        // The next scene gets at most half the line. The 44 covers the 36 px "NEXT" tag plus 8 px
        // to spare for the name.
        const int blockW = juce::jmin (lower.getWidth(), lower.getWidth() / 2,
                                       (int) std::ceil (nameFont.getStringWidthFloat (scene->name)) + 44);
        // Cutting the block off `lower` first keeps the current scene's name, drawn afterwards in
        // what is left, from running into it.
        auto block = lower.removeFromRight (juce::jmax (0, blockW));
        g.setColour (colour::text3);
        theme::drawTracked (g, "NEXT", block.removeFromLeft (juce::jmin (36, block.getWidth())).toFloat(),
                            halvoui::font (FontKind::medium, 9.5f), 0.14f, juce::Justification::centredLeft);
        g.setColour (colour::text2);
        g.setFont (nameFont);
        g.drawFittedText (scene->name, block, juce::Justification::centredLeft, 1, 1.0f);
    }

    if (const auto* scene = scenes.getScene (current))
    {
        g.setColour (colour::text);
        g.setFont (halvoui::font (FontKind::semiBold, 15.0f));
        g.drawFittedText (scene->name, lower, juce::Justification::centredLeft, 1);
    }
    else
    {
        g.setColour (colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 15.0f));
        g.drawFittedText (idleText (count), lower, juce::Justification::centredLeft, 1);
    }

    // The groove is painted last so that it lies over the label box, 8 px in from each side and 2
    // px above the bottom edge.
    if (fadeProgress >= 0.0f)
    {
        const float grooveH = juce::jmin (3.0f, box.getHeight());
        const auto groove = juce::Rectangle<float> (box.getX() + 8.0f, box.getBottom() - 2.0f - grooveH,
                                                    juce::jmax (0.0f, box.getWidth() - 16.0f), grooveH);
        g.setColour (colour::brass.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (groove, 1.5f);
        g.setColour (colour::brass);
        g.fillRoundedRectangle (groove.withWidth (groove.getWidth() * juce::jlimit (0.0f, 1.0f, fadeProgress)), 1.5f);
    }
}
} // namespace cindral
