/*
 * Paints the main window's background: the ground, the strip panel, the target label, the note
 * about sends, the message of an empty mixer and the footer legend. backgroundFor copies the
 * needed rectangles out of the layout into a MainBackground, and paintMainBackground draws from
 * that alone, from back to front. It leaves emptyTitle and emptyLine unset; while they are empty,
 * the built-in wording is shown.
 */
#include "ui/main/MainBackground.h"

#include "halvoui/Fonts.h"
#include "halvoui/SymbolText.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"
#include "ui/main/MainLayout.h"

#include <algorithm>

namespace cindral
{
namespace
{
    using halvoui::FontKind;
    namespace colour = theme::colour;

    juce::Font face (FontKind kind, float height) { return halvoui::font (kind, height); }

    // Title and line fall back separately, so a caller may replace just one of them.
    void paintEmptyMixer (juce::Graphics& g, juce::Rectangle<int> panel, const juce::String& title, const juce::String& line)
    {
        const auto centre = panel.getCentre();
        g.setColour (colour::text);
        g.setFont (face (FontKind::semiBold, 20.0f));
        // The title's box is centred 40 pixels above the middle and the line's 8 above, which
        // leaves 5 pixels between the two.
        g.drawText (title.isNotEmpty() ? title : juce::String ("No inputs yet"),
                    juce::Rectangle<int> (500, 30).withCentre (centre).translated (0, -40), juce::Justification::centred, false);
        g.setColour (colour::text2);
        g.setFont (face (FontKind::regular, 14.0f));
        g.drawText (line.isNotEmpty() ? line : juce::String ("Choose your audio interface and enable its inputs to see your channels."),
                    juce::Rectangle<int> (600, 24).withCentre (centre).translated (0, -8), juce::Justification::centred, false);
    }
} // namespace

void paintFooterLegend (juce::Graphics& g, juce::Rectangle<int> footer)
{
    struct Entry
    {
        const char* text;
        juce::Colour dot;
        int width;
    };
    // The widths are fixed and not measured, so a longer text needs a larger number or it ends in
    // an ellipsis. The escapes are UTF-8 bytes, hence fromUTF8 when drawing.
    const Entry entries[] = {
        { "Halvo Audio \xc2\xb7 zero latency", colour::sage, 180 },
        { "Third-party", colour::thirdParty, 110 },
        { "Auto-bypassed", colour::amber, 125 },
        { "Crashed / not running", colour::red, 165 },
    };

    g.setFont (face (FontKind::regular, 12.0f));
    auto rest = footer;
    // Half the dot's 6 pixels, to centre it on the footer's height.
    const float dotY = (float) footer.getCentreY() - 3.0f;
    for (const auto& entry : entries)
    {
        // In a narrow footer an entry gets what is left: at 400 pixels the third gets 110 of its
        // 125.
        const auto area = rest.removeFromLeft (std::min (rest.getWidth(), entry.width));
        g.setColour (entry.dot);
        g.fillEllipse ((float) area.getX(), dotY, 6.0f, 6.0f);
        g.setColour (colour::text3);
        // Leaves 6 pixels for the dot and 7 for the gap.
        const auto label = area.withTrimmedLeft (std::min (area.getWidth(), 13));
        g.drawText (juce::String::fromUTF8 (entry.text), label, juce::Justification::centredLeft, true);
    }

    // The hint only where it can be read: a cut-down hint says nothing.
    if (rest.getWidth() >= 420)
    {
        // The four entries take 580 pixels, so the hint appears once the footer is 1000 wide.
        g.setColour (colour::text3);
        g.drawText (juce::String::fromUTF8 ("Drag plugins between strips (Alt to copy)  \xc2\xb7  Shift + \xe2\x86\x90 "
                                            "\xe2\x86\x92 or Shift-click to select several, then colour them above"),
                    rest, juce::Justification::centredRight, true);
    }
}

MainBackground backgroundFor (const MainLayout& layout, const juce::String& mixTargetBusName, bool hasStrips)
{
    MainBackground what;
    what.bounds = layout.welcome;
    what.stripPanel = layout.stripPanel;
    what.targetLabel = layout.targetBar;
    what.footer = layout.footer;
    // The note is placed relative to the target bar, while the other rectangles are copied as they
    // are; adding the bar's position brings it into line with them. The shift leaves its size
    // alone, so an empty note still tests as empty when painting.
    what.sendsNote = layout.bar.sendsNote + layout.targetBar.getPosition();
    what.mixTargetBusName = mixTargetBusName;
    what.hasStrips = hasStrips;
    return what;
}

void paintMainBackground (juce::Graphics& g, const MainBackground& what)
{
    // Has to come first, since it fills the whole area and would cover the rest.
    g.setColour (colour::bg0);
    g.fillRect (what.bounds);
    drawPanel (g, what.stripPanel.toFloat(), 10.0f, colour::panel, false);

    const auto label = what.targetLabel;
    g.setColour (colour::text3);
    // At most 90 pixels wide, so the label keeps to the left end of the bar.
    theme::drawTracked (g, "MIXING FOR", label.withWidth (std::min (label.getWidth(), 90)).toFloat(),
                        face (FontKind::medium, 10.0f), 0.16f, juce::Justification::centredLeft);

    // The layout leaves the note no room where it would not show whole: a
    // note torn to its first letters said nothing (the lit button still tells).
    if (what.mixTargetBusName.isNotEmpty() && ! what.sendsNote.isEmpty())
    {
        // Two lines where the bar has little room, so the bus's name still shows.
        textfit::drawWrapped (g, sendsNoteText (what.mixTargetBusName), what.sendsNote, sendsNoteFont(),
                              colour::brass, 2, juce::Justification::centredRight);
    }

    // Drawn after the panel, as it is centred on top of it.
    if (! what.hasStrips)
        paintEmptyMixer (g, what.stripPanel, what.emptyTitle, what.emptyLine);

    paintFooterLegend (g, what.footer);
}
} // namespace cindral
