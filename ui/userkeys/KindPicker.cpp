/*
 * Draws the kinds as titled groups of rows and turns a click into a kind. `preferredHeight`,
 * `kindAt` and `paint` each walk `kindGroups` with the same measures, 4 pixels above, 26 for a
 * title and 30 for a row, so a change to one must be made in all three. A click does not change
 * the key here: it goes to `onPick`, and `paint` highlights whatever kind the key then has.
 */
#include "ui/userkeys/KindPicker.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"
#include "ui/userkeys/KindTable.h"

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

UserKeyEditor::Kinds::Kinds (UserKey& k) : key (k)
{
}

int UserKeyEditor::Kinds::preferredHeight()
{
    // The 8 is 4 pixels above and 4 below. Eight groups with 22 kinds give 8 + 8 * 26 + 22 * 30 =
    // 876.
    int h = 8;
    for (const auto& group : userkeys::kindGroups())
        h += 26 + 30 * (int) group.kinds.size();
    return h;
}

int UserKeyEditor::Kinds::kindAt (int y)
{
    int top = 4;
    for (const auto& group : userkeys::kindGroups())
    {
        // The first group's four rows cover y 30 to 149, so y = 65 is its second row. The next
        // title takes 150 to 175, where no row matches and the result is -1.
        int row = top + 26;
        for (auto kind : group.kinds)
        {
            if (y >= row && y < row + 30)
                return (int) kind;
            row += 30;
        }
        top = row;
    }
    return -1;
}

void UserKeyEditor::Kinds::mouseDown (const juce::MouseEvent& e)
{
    const int kind = kindAt (e.getPosition().y);
    // Kinds count from 0, so a negative value can only mean a miss.
    if (kind < 0)
        return;
    // The handler runs first, so the repaint shows the kind it left in the key.
    if (onPick)
        onPick ((UserKey::Kind) kind);
    repaint();
}

void UserKeyEditor::Kinds::paint (juce::Graphics& g)
{
    const int w = getWidth();
    int top = 4;
    for (const auto& group : userkeys::kindGroups())
    {
        g.setColour (colour::text3.withMultipliedAlpha (0.8f));
        theme::drawTracked (g, group.title, { 18.0f, (float) top + 8.0f, (float) (w - 20), 16.0f },
                            halvoui::font (FontKind::semiBold, 9.0f), 0.12f, juce::Justification::centredLeft);
        int row = top + 26;
        for (auto kind : group.kinds)
        {
            const bool current = kind == key.kind;
            if (current)
            {
                g.setColour (halvoui::skin (juce::Colour (0xff2a2213u)));
                g.fillRect (0, row, w, 30);
                g.setColour (colour::brass);
                g.fillRect (0, row, 3, 30);
                g.setColour (halvoui::colours::goldLight);
                g.setFont (halvoui::font (FontKind::semiBold, 12.5f));
            }
            else
            {
                g.setColour (halvoui::skin (juce::Colour (0xffd9d3c8u)));
                g.setFont (halvoui::font (FontKind::regular, 12.5f));
            }
            // One line at a least scale of 1.0: a label that is too long is shortened, not
            // squeezed. The width is kept from going negative in a very narrow picker.
            g.drawFittedText (userkeys::labelOf ((int) kind), { 22, row, juce::jmax (0, w - 30), 30 },
                              juce::Justification::centredLeft, 1, 1.0f);
            row += 30;
        }
        top = row;
    }
}
} // namespace cindral
