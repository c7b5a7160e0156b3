/*
 * Shows one user key's channels as tick boxes and edits them by click. `rebuild` takes a snapshot
 * of channel numbers into `shown`, and hit test, click and paint all index that snapshot, so it
 * has to run again when the engine's channels change. The ticks are not stored here: `paint` reads
 * them from the key in the engine, and `mouseDown` writes them there before it calls `onChange`.
 */
#include "ui/userkeys/ChannelList.h"
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "halvoui/Fonts.h"
#include "ui/Theme.h"
#include "ui/userkeys/MixScan.h"

#include <algorithm>

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

// An index out of range is moved to the nearest key, so the later lookups need no check of their
// own.
UserKeyEditor::Channels::Channels (AudioEngine& e, int k)
    : engine (e), keyIndex (juce::jlimit (0, UserKeys::numKeys - 1, k))
{
}

UserKeyEditor::Channels::~Channels() = default;

void UserKeyEditor::Channels::rebuild()
{
    shown = userkeys::standaloneChannels (engine);
    // Rounds up so that an odd last entry gets a row: 7 entries make 4 rows, 112 pixels. The least
    // height, 84, is three rows.
    const int rows = ((int) shown.size() + 1) / 2;
    setSize (getWidth(), juce::jmax (84, rows * 28));
    repaint();
}

int UserKeyEditor::Channels::entryAt (juce::Point<int> p) const
{
    // Negative values must go first: -5 / 28 is 0 in integer division and would hit the top row.
    if (p.x < 0 || p.y < 0 || p.x >= getWidth())
        return -1;
    // Entries run left to right, then down. In a width of 300, the point (200, 60) is row 2, right
    // column, so entry 5, or -1 when fewer than six are shown.
    const int k = (p.y / 28) * 2 + (p.x >= getWidth() / 2 ? 1 : 0);
    return k < (int) shown.size() ? k : -1;
}

void UserKeyEditor::Channels::mouseDown (const juce::MouseEvent& e)
{
    const int k = entryAt (e.getPosition());
    if (k < 0)
        return;

    const int channel = shown[(size_t) k];
    auto& key = engine.userKeys.keys[(size_t) keyIndex];
    auto& list = key.channels;
    // Solo replaces the whole list, so a click on the ticked channel leaves it ticked. For other
    // kinds the click toggles, and removing takes out every copy of the number.
    if (key.kind == UserKey::Kind::solo)
        list = { channel };
    else if (auto it = std::find (list.begin(), list.end(), channel); it != list.end())
        list.erase (std::remove (list.begin(), list.end(), channel), list.end());
    else
        list.push_back (channel);

    repaint();
    if (onChange)
        onChange();
}

void UserKeyEditor::Channels::paint (juce::Graphics& g)
{
    const auto& key = engine.userKeys.keys[(size_t) keyIndex];
    const int half = getWidth() / 2;
    for (int k = 0; k < (int) shown.size(); ++k)
    {
        const int c = shown[(size_t) k];
        const auto& ch = *engine.channels[(size_t) c];
        // The reverse of `entryAt`: entry 5 is drawn in the right column at y = 56. The 28-pixel
        // rows must stay the same in both and in `rebuild`.
        const int x = (k % 2) * half, y = (k / 2) * 28;
        const float mid = (float) y + 14.0f;
        const bool ticked = std::find (key.channels.begin(), key.channels.end(), c) != key.channels.end();

        const juce::Rectangle<float> box ((float) x + 10.0f, mid - 7.5f, 15.0f, 15.0f);
        if (ticked)
        {
            g.setColour (colour::brass);
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (colour::bg0);
            g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
            g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), box, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (colour::line2);
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
        }

        g.setColour (juce::Colour (ch.colour));
        g.fillRoundedRectangle ({ (float) x + 32.0f, mid - 7.0f, 4.0f, 14.0f }, 2.0f);
        g.setColour (colour::text);
        g.setFont (halvoui::font (FontKind::regular, 12.5f));
        g.drawText (ch.name, juce::Rectangle<int> (x + 44, y, juce::jmax (0, half - 44 - 6), 28), juce::Justification::centredLeft, true);
    }
}
} // namespace cindral
