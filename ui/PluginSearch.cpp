/*
 * Turns a query into a flat list of header, plug-in and preset rows, and hands the row the user
 * picks to a callback. A change of the search text runs rebuild, which stores the result of
 * rowsFor in `rows`; painting, arrow keys and choosing then address that vector by row number. A
 * row's index points back into `plugins` or `presets`, so changing either of them calls for a
 * rebuild before the rows are used again. A click and the Return key both end in choose, which
 * closes the call-out box before it calls out.
 */
#include "ui/PluginSearch.h"

#include "halvoui/Fonts.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
using halvoui::FontKind;
namespace colour = theme::colour;

// The two escaped bytes are a middle dot in UTF-8, hence fromUTF8: the plain char constructor of
// juce::String expects ASCII.
const juce::String sep = juce::String::fromUTF8 ("  \xc2\xb7  ");
// paintListBoxItem knows this header by its first words and colours it brass, so a new wording
// must be matched there.
const juce::String ownHeader = "HALVO AUDIO  (BUILT FOR LIVE)";

juce::String formatOf (const juce::PluginDescription& d)
{
    return d.pluginFormatName == "AudioUnit" ? juce::String ("AU") : d.pluginFormatName;
}

juce::String presetSearchText (const chainpresets::Preset& p)
{
    return p.name + " " + p.from + " " + p.pluginNames.joinIntoString (" ");
}

/** The query's words, split once per rebuild rather than once per plug-in. */
juce::StringArray wordsOf (const juce::String& query)
{
    // Two spaces in a row give an empty token, which is dropped so that only real words are
    // tested.
    auto words = juce::StringArray::fromTokens (query, " ", {});
    words.removeEmptyStrings();
    return words;
}

// Words match as substrings, so "verb" finds "Reverb". With no words the loop never runs and the
// text matches, which is how an empty query lists everything.
bool matchesWords (const juce::StringArray& words, const juce::String& text)
{
    for (const auto& w : words)
        if (! text.containsIgnoreCase (w))
            return false;
    return true;
}
} // namespace

//==============================================================================
bool PluginSearch::isOwn (const juce::PluginDescription& d)
{
    return d.manufacturerName.containsIgnoreCase ("Halvo Audio");
}

juce::String PluginSearch::searchTextOf (const juce::PluginDescription& d)
{
    // The spaces between the fields keep a query word from matching across the end of one field
    // and the start of the next.
    return d.name + " " + d.manufacturerName + " " + d.category + " " + formatOf (d) + " " + d.descriptiveName;
}

bool PluginSearch::matches (const juce::String& query, const juce::String& text)
{
    return matchesWords (wordsOf (query), text);
}

juce::String PluginSearch::subtitleOf (const juce::PluginDescription& d, bool withMaker)
{
    juce::String text;
    if (withMaker)
        text << d.manufacturerName << sep;
    text << formatOf (d);
    // "Fx|EQ" becomes "Fx EQ", then "EQ" after the trim. A bare "Fx" ends up empty and a bare
    // "Effect" tells nothing, so both leave the subtitle without a kind.
    const auto kind = d.category.replace ("|", " ").replace ("Fx", "").trim();
    if (kind.isNotEmpty() && kind != "Effect")
        text << sep << kind;
    return text;
}

std::vector<PluginSearch::Row> PluginSearch::rowsFor (const juce::String& query,
                                                      const juce::Array<juce::PluginDescription>& plugins,
                                                      const juce::Array<juce::PluginDescription>& recent,
                                                      const std::vector<chainpresets::Preset>& presets)
{
    std::vector<Row> out;
    const auto words = wordsOf (query);

    if (query.isEmpty() && ! recent.isEmpty())
    {
        out.push_back ({ Row::header, "RECENTLY USED", {}, -1 });
        for (const auto& r : recent)
        {
            // A row's index must point into `plugins`, so a recent entry is looked up there by its
            // identifier, and one that is not found gets no row. The same plug-in is listed again
            // under its maker below.
            const auto id = r.createIdentifierString();
            for (int i = 0; i < plugins.size(); ++i)
                if (plugins.getReference (i).createIdentifierString() == id)
                    out.push_back ({ Row::plugin, plugins.getReference (i).name, subtitleOf (plugins.getReference (i), true), i });
        }
    }

    juce::String lastHeader;
    bool anyHeader = false;
    // The first pass takes the maker's own plug-ins and the second the rest, so the own group
    // comes first wherever its entries stand in `plugins`.
    for (const bool ownPass : { true, false })
    {
        for (int i = 0; i < plugins.size(); ++i)
        {
            const auto& d = plugins.getReference (i);
            // Filtering comes before the header is made, so a maker without a match leaves no
            // header behind.
            if (isOwn (d) != ownPass || ! matchesWords (words, searchTextOf (d)))
                continue;

            const auto header = ownPass ? ownHeader
                                : d.manufacturerName.isEmpty() ? juce::String ("OTHER")
                                                               : d.manufacturerName.toUpperCase();
            // Only the previous header is compared, so `plugins` must keep each maker's entries
            // together: makers A, A, B give two headers, but A, B, A give three.
            if (! anyHeader || header != lastHeader)
            {
                out.push_back ({ Row::header, header, {}, -1 });
                lastHeader = header;
                anyHeader = true;
            }
            out.push_back ({ Row::plugin, d.name, subtitleOf (d, false), i });
        }
    }

    bool presetHeader = false;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        if (! matchesWords (words, presetSearchText (p)))
            continue;
        // The header waits for the first preset that matches, so it never stands alone.
        if (! presetHeader)
        {
            out.push_back ({ Row::header, "PRESETS  (PLUGINS WITH THEIR SETTINGS)", {}, -1 });
            presetHeader = true;
        }
        const auto subtitle = juce::String (p.pluginCount) + (p.pluginCount == 1 ? " plugin: " : " plugins: ")
                              + p.pluginNames.joinIntoString (", ");
        out.push_back ({ Row::preset, p.name, subtitle, (int) i });
    }

    // The message is a header row too, so neither the arrow keys nor choose can pick it.
    if (out.empty())
        out.push_back ({ Row::header, "NOTHING FOUND FOR \"" + query.toUpperCase() + "\"", {}, -1 });
    return out;
}

int PluginSearch::stepSelection (const std::vector<Row>& rows, int selected, int direction)
{
    const int count = (int) rows.size();
    // With five rows and no selection, up starts at 5 and tries row 4 first, while down starts at
    // -1 and tries row 0. From row 1 of header, plug-in, header, plug-in, a step down skips 2 and
    // returns 3; another runs off the end and returns 3 again. The direction must not be 0, or the
    // loop could stand still on a header.
    int i = selected >= 0 ? selected : (direction < 0 ? count : -1);
    for (i += direction; i >= 0 && i < count; i += direction)
        if (rows[(size_t) i].kind != Row::header)
            return i;
    return selected;
}

//==============================================================================
PluginSearch::PluginSearch (const juce::String& t, juce::Array<juce::PluginDescription> p,
                            juce::Array<juce::PluginDescription> r, std::vector<chainpresets::Preset> pr)
    : title (t), plugins (std::move (p)), recent (std::move (r)), presets (std::move (pr))
{
    // The search box keeps a reference to this panel, which owns it and so outlives it.
    search = std::make_unique<SearchBox> (*this);
    search->setTextToShowWhenEmpty ("Search plugins: name, maker or kind (EQ, comp, verb)", colour::text3);
    search->setFont (halvoui::font (FontKind::regular, 14.0f));
    search->setColour (juce::TextEditor::backgroundColourId, colour::well);
    search->setColour (juce::TextEditor::outlineColourId, colour::line2);
    search->setColour (juce::TextEditor::focusedOutlineColourId, colour::brass);
    search->setColour (juce::TextEditor::textColourId, colour::text);
    search->setIndents (10, 8);
    search->onTextChange = [this] { rebuild(); };
    addAndMakeVisible (*search);

    list.setRowHeight (34);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness (0);
    list.getViewport()->setScrollBarThickness (8);
    addAndMakeVisible (list);

    manageButton.onClick = [this] {
        // The callback is copied to a local so that calling it needs nothing of the panel once the
        // box is dismissed.
        const auto manage = onManage;
        dismissBox();
        if (manage)
            manage();
    };
    addAndMakeVisible (manageButton);

    setSize (400, 520);
    // No text change has happened yet, so the first rows have to be asked for here.
    rebuild();
}

PluginSearch::~PluginSearch()
{
    // Detaches the list while the panel is still whole, so it cannot call into a model that is
    // being destroyed.
    list.setModel (nullptr);
}

void PluginSearch::rebuild()
{
    // The new rows must be in place before updateContent, which asks getNumRows for the count.
    rows = rowsFor (search->getText().trim(), plugins, recent, presets);
    list.updateContent();
    // The old selection is only a row number and may now stand for another item, so it is cleared
    // first.
    list.deselectAllRows();
    // Row 0 is a header in every result, so the loop looks for the first row that can be chosen;
    // Return then takes the top match without an arrow key.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind != Row::header)
        {
            list.selectRow ((int) i, true, true);
            break;
        }
    // Titles can change while the row count and the selection stay the same, so the whole list is
    // redrawn.
    list.repaint();
}

void PluginSearch::dismissBox()
{
    // Outside a call-out box there is no such parent and nothing happens.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PluginSearch::choose (int row)
{
    // This also turns away the -1 that the list reports when no row is selected. A header passes
    // here but fits neither branch below.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;
    // This refers into `rows`, so it must not be read after the box is dismissed either.
    const auto& r = rows[(size_t) row];

    // Dismissing the box deletes this panel: copy what the call needs first.
    if (r.kind == Row::preset && onPreset && juce::isPositiveAndBelow (r.index, (int) presets.size()))
    {
        const auto callback = onPreset;
        const auto preset = presets[(size_t) r.index];
        dismissBox();
        callback (preset);
    }
    else if (r.kind == Row::plugin && onPlugin)
    {
        const auto callback = onPlugin;
        // juce::Array returns a default object for an index out of range; the preset vector does
        // not, hence the extra range test in the branch above.
        const auto description = plugins[r.index];
        dismissBox();
        callback (description);
    }
}

bool PluginSearch::SearchBox::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // With a modifier held the key goes straight to the editor, which keeps its shortcuts and
    // Shift selection working.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return juce::TextEditor::keyPressed (key);

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        // The choice can delete the panel and this search box with it, so nothing but the return
        // may follow.
        panel.choose (panel.list.getSelectedRow());
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        panel.dismissBox();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int selected = panel.list.getSelectedRow();
        const int next = stepSelection (panel.rows, selected, code == juce::KeyPress::upKey ? -1 : 1);
        if (next != selected)
            panel.list.selectRow (next, true, true);
        // The key counts as used even at the end of the list, so the text caret stays where it is.
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void PluginSearch::visibilityChanged()
{
    if (! isShowing())
        return;
    // The focus is taken in a later message, and the panel may be gone by then; the weak reference
    // turns that case into a no-op.
    juce::WeakReference<PluginSearch> weak (this);
    juce::MessageManager::callAsync ([weak] {
        if (auto* p = weak.get())
            p->search->grabKeyboardFocus();
    });
}

int PluginSearch::getNumRows()
{
    return (int) rows.size();
}

void PluginSearch::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    choose (row);
}

// Serves the list when it has the focus itself; Return in the search box reaches choose through
// keyPressed.
void PluginSearch::returnKeyPressed (int row)
{
    choose (row);
}

//==============================================================================
void PluginSearch::resized()
{
    // At 400 by 520 the inner area is 376 by 500. Title strip, search box, button and the two gaps
    // take 102 of the height, which leaves the list 398, or eleven full rows of 34. The list comes
    // last so that it absorbs a change in height.
    auto inner = getLocalBounds().reduced (12, 10);
    inner.removeFromTop (20);
    search->setBounds (inner.removeFromTop (38));
    inner.removeFromTop (6);
    manageButton.setBounds (inner.removeFromBottom (32));
    inner.removeFromBottom (6);
    list.setBounds (inner);
}

void PluginSearch::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (colour::text2);
    // The title stays within the strip of 20 that resized leaves above the search box; the jmax
    // calls keep its size from going negative in a tiny panel.
    theme::drawTracked (g, title.toUpperCase(),
                        juce::Rectangle<int> (12, 10, juce::jmax (0, W - 24), juce::jmin (14, juce::jmax (0, H - 20))).toFloat(),
                        halvoui::font (FontKind::semiBold, 10.0f), 0.12f, juce::Justification::centredLeft);
}

void PluginSearch::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;
    const auto& r = rows[(size_t) row];

    if (r.kind == Row::header)
    {
        g.setColour (r.title.startsWith ("HALVO AUDIO") ? colour::brass : colour::text3);
        // In a row 34 high the text spans 14 to 30, so a header sits close to the rows it heads.
        theme::drawTracked (g, r.title, juce::Rectangle<int> (6, h - 20, w - 12, 16).toFloat(),
                            halvoui::font (FontKind::semiBold, 9.5f), 0.12f, juce::Justification::centredLeft);
        return;
    }

    if (selected)
    {
        const auto body = juce::Rectangle<float> (2.0f, 1.0f, (float) w - 4.0f, (float) h - 2.0f);
        g.setColour (colour::raised2);
        g.fillRoundedRectangle (body, 6.0f);
        g.setColour (colour::brass.withAlpha ((juce::uint8) 0x8c));
        // Half a pixel inwards keeps the one-pixel outline inside the filled shape.
        g.drawRoundedRectangle (body.reduced (0.5f), 6.0f, 1.0f);
    }

    const auto titleFont = halvoui::font (FontKind::regular, 13.5f);
    // The title gets its own width plus a little slack, capped so that a long name leaves room for
    // the subtitle. At a width of 360 the cap is 220; a title measuring 100.2 gets 105, and its
    // subtitle runs from 129 to 350, ten short of the edge.
    const int v = juce::jmin ((int) std::ceil (titleFont.getStringWidthFloat (r.title)) + 4, w / 2 + 40);
    g.setColour (r.kind == Row::preset ? colour::brass : colour::text);
    g.setFont (titleFont);
    g.drawText (r.title, juce::Rectangle<int> (14, 0, v, h), juce::Justification::centredLeft, true);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.0f));
    g.drawText (r.subtitle, juce::Rectangle<int> (v + 24, 0, juce::jmax (0, w - v - 34), h), juce::Justification::centredLeft, true);
}
} // namespace cindral
