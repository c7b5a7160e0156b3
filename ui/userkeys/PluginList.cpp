/*
 * Shows the mix's plug-ins as rows grouped by chain and lets clicks choose which of them one user
 * key acts on. Data runs one way: rebuild() reads the groups from the engine, layout() turns
 * groups, open state and filter into rows, and paint() and mouseDown() both walk those rows. Rows
 * hold indexes into the groups, so layout() has to follow every change to the groups, the filter
 * or the open set. The choice itself lives in the engine's UserKey, in its taps for the two tempo
 * kinds and in its plugins otherwise, and setOne() adds or drops one entry there.
 */
#include "ui/userkeys/PluginList.h"
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"
#include "ui/main/WindowEffects.h"
#include "ui/userkeys/DelayControl.h"

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

// The key number is clamped into the key array, so key() can index without a check. The default
// note menu goes through the replaceable showNoteMenu callback rather than a direct call.
UserKeyEditor::List::List (AudioEngine& e, int k, WindowEffects& fx)
    : showNoteMenu ([this] (const juce::String& uid, juce::Rectangle<int> area) { defaultNoteMenu (uid, area); }),
      engine (e), effects (fx), keyIndex (juce::jlimit (0, UserKeys::numKeys - 1, k))
{
}

UserKeyEditor::List::~List() = default;

// Looked up on each call and returned as a mutable reference even from const methods, because the
// key belongs to the engine and not to the list.
UserKey& UserKeyEditor::List::key() const
{
    return engine.userKeys.keys[(size_t) keyIndex];
}

// Decides which store of the key counts as "chosen": true means its taps, false its plugins.
// isChosen(), setOne() and the painting all branch on it, so they have to agree on this one test.
bool UserKeyEditor::List::tapKind() const
{
    const auto kind = key().kind;
    return kind == UserKey::Kind::tap || kind == UserKey::Kind::setTempo;
}

bool UserKeyEditor::List::isChosen (const Item& item) const
{
    if (tapKind())
    {
        for (const auto& t : key().taps)
            if (t.uid == item.uid)
                return true;
        return false;
    }
    return key().plugins.contains (item.uid);
}

// Reads the groups again and flattens them into items. Open groups are remembered by chain id, not
// by position, so they stay open when chains come or go; openChosen only adds to that set and
// closes nothing.
void UserKeyEditor::List::rebuild (bool openChosen)
{
    groups = userkeys::pluginGroups (engine);
    items.clear();
    for (const auto& g : groups)
    {
        items.insert (items.end(), g.items.begin(), g.items.end());
        if (openChosen)
            for (const auto& item : g.items)
                if (isChosen (item))
                    openGroups.insert (g.id);
    }
    // The old rows index into the groups just replaced, so they must be remade before anything
    // paints or hit-tests.
    layout();
}

// A hit on the chain's name lets all its plug-ins through, while a hit on a plug-in's name lets
// through that plug-in alone. Case is ignored, and an empty filter matches everything.
bool UserKeyEditor::List::matches (const Group& g, const Item& item) const
{
    return filter.isEmpty() || g.chainName.containsIgnoreCase (filter) || item.pluginName.containsIgnoreCase (filter);
}

void UserKeyEditor::List::layout()
{
    rows.clear();
    int height = 0;
    for (int gi = 0; gi < (int) groups.size(); ++gi)
    {
        const auto& g = groups[(size_t) gi];
        std::vector<int> hits;
        // Keeps indexes into the full group rather than copies, so a row still points at the right
        // plug-in when the filter hides some of its neighbours.
        for (int i = 0; i < (int) g.items.size(); ++i)
            if (matches (g, g.items[(size_t) i]))
                hits.push_back (i);
        if (hits.empty())
            continue;

        // The size of the whole group decides, not the number of hits: a group of three with one
        // hit still gets a header and one plug-in row, and the header goes on counting all three.
        if (g.items.size() == 1)
        {
            rows.push_back ({ 2, gi, 0 });
            continue;
        }
        rows.push_back ({ 0, gi, -1 });
        // A filter shows the hits of closed groups too, without touching openGroups, so the
        // earlier open state returns once the filter is emptied.
        if (openGroups.count (g.id) > 0 || filter.isNotEmpty())
            for (int i : hits)
                rows.push_back ({ 1, gi, i });
    }
    for (const auto& r : rows)
        height += heightOf (r);
    // The height never drops below 102, the space of three 34-pixel rows, which leaves room for
    // the message paint() shows when there are no rows.
    setSize (getWidth(), juce::jmax (102, height));
}

// Trimming makes a filter of blanks count as none. The explicit repaint is needed because the new
// rows can add up to the same height, and an unchanged size triggers no repaint by itself.
void UserKeyEditor::List::setFilter (const juce::String& text)
{
    filter = text.trim();
    layout();
    repaint();
}

// Groups of one have no closed state and are passed over, so a list without larger groups counts
// as fully open.
bool UserKeyEditor::List::allOpen() const
{
    for (const auto& g : groups)
        if (g.items.size() > 1 && openGroups.count (g.id) == 0)
            return false;
    return true;
}

// Opening also stores the ids of groups of one. layout() ignores them while they hold a single
// plug-in, but such a group shows up open if a second one joins it.
void UserKeyEditor::List::openAll (bool open)
{
    openGroups.clear();
    if (open)
        for (const auto& g : groups)
            openGroups.insert (g.id);
    layout();
    repaint();
}

// Adds up heights because rows differ: a first header covers y 0 to 33, and y 34 already belongs
// to the next row. The result is -1 below the last row, which can happen since the component may
// be taller than its rows.
int UserKeyEditor::List::rowAt (int y) const
{
    if (y < 0)
        return -1;
    int top = 0;
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        const int h = heightOf (rows[(size_t) r]);
        if (y < top + h)
            return r;
        top += h;
    }
    return -1;
}

// Works on one of two stores. A tempo kind needs a running plug-in with a usable time or tempo
// control before it adds a tap; the other kind stores just the uid, even when no slot is found for
// it. Callers repaint and report the change themselves, so many plug-ins can be set in one go.
void UserKeyEditor::List::setOne (const Item& item, bool on)
{
    auto& k = key();

    if (tapKind())
    {
        if (! on)
        {
            k.taps.erase (std::remove_if (k.taps.begin(), k.taps.end(), [&] (const UserKey::Tap& t) { return t.uid == item.uid; }),
                          k.taps.end());
            return;
        }
        // Returning here prevents a second tap for the same plug-in and keeps the note value
        // already picked for it.
        if (isChosen (item))
            return;

        auto* slot = UserKeys::find (engine, item.uid);
        if (slot == nullptr || slot->plugin == nullptr)
        {
            // UserKeyEditor::update() recognises this message by the words "isn't running" and the
            // one below by its leading "No "; reworded, they would be replaced by the kind's hint
            // at the next update.
            if (onProblem)
                onProblem (item.pluginName + " isn't running, so its time can't be found.");
            return;
        }

        const auto choice = userkeys::chooseDelayControl (controls::list (*slot->plugin));
        if (! choice.found)
        {
            if (onProblem)
                onProblem ("No time or tempo control found on " + item.pluginName + " (" + item.chainName + ").");
            return;
        }
        // The new tap starts at a note value of 1.0, the same value defaultNoteMenu() falls back
        // on. The tempo is then sent again at the key's current BPM so that the added delay takes
        // part at once.
        k.taps.push_back ({ item.uid, choice.param, choice.name, choice.ms, 1.0 });
        engine.userKeys.setTempo (engine, keyIndex, k.bpm);
        return;
    }

    if (! on)
    {
        // The plug-in keeps its bypass: dropping it from the key is not a switch.
        k.plugins.removeString (item.uid);
        return;
    }
    // The uid is held once however often it is added, so a single removal is enough to drop it.
    k.plugins.addIfNotAlreadyThere (item.uid);
    // A plug-in joining a key that is switched off goes off with the others.
    if (auto* slot = UserKeys::find (engine, item.uid))
        slot->bypassed.store (k.off);
}

// Clicks that alter the key fall through to the repaint and onChange at the end. Opening or
// closing a group and asking for the note menu return early, since neither has changed the key
// yet.
void UserKeyEditor::List::mouseDown (const juce::MouseEvent& e)
{
    const int r = rowAt (e.getPosition().y);
    if (r < 0)
        return;

    const auto row = rows[(size_t) r];
    const auto& group = groups[(size_t) row.group];
    const int w = getWidth();
    const int x = e.getPosition().x;

    if (row.type == 0)
    {
        // The box is painted from x 32 to 48; the hit area adds a few pixels on both sides to make
        // it easier to hit. The rest of the header opens or closes the group.
        if (x >= 26 && x <= 51)
        {
            // A partly chosen group becomes fully chosen, and only a fully chosen one is emptied.
            // The loops run over the whole group, so plug-ins hidden by the filter change as well.
            bool all = true;
            for (const auto& item : group.items)
                all = all && isChosen (item);
            for (const auto& item : group.items)
                setOne (item, ! all);
        }
        else
        {
            if (openGroups.count (group.id) > 0)
                openGroups.erase (group.id);
            else
                openGroups.insert (group.id);
            layout();
            repaint();
            return;
        }
    }
    else
    {
        const auto item = group.items[(size_t) row.item];
        // The pill starts at w - 96, and this test allows 4 pixels more. Only a tap in
        // milliseconds has a note to pick; on a BPM tap the click falls through and toggles the
        // row like any other click.
        if (tapKind() && x > w - 100)
        {
            for (const auto& t : key().taps)
            {
                if (t.uid == item.uid && t.ms)
                {
                    int top = 0;
                    for (int i = 0; i < r; ++i)
                        top += heightOf (rows[(size_t) i]);
                    // Must match the pill drawn in paintTapBits(), or the menu opens beside it. In
                    // a 28-pixel plug-in row it is 20 high.
                    const juce::Rectangle<int> pill (w - 96, top + 4, 88, heightOf (row) - 8);
                    if (showNoteMenu)
                        showNoteMenu (item.uid, localAreaToGlobal (pill));
                    return;
                }
            }
        }
        setOne (item, ! isChosen (item));
    }

    repaint();
    if (onChange)
        onChange();
}

// Takes a zero-based index into noteValues() and ignores one outside it. The tempo is sent after
// the note is stored, because the delay's time depends on both.
void UserKeyEditor::List::chooseNote (const juce::String& uid, int menuIndex)
{
    const auto& values = userkeys::noteValues();
    if (menuIndex < 0 || menuIndex >= (int) values.size())
        return;
    auto& k = key();
    for (auto& t : k.taps)
        if (t.uid == uid)
            t.note = values[(size_t) menuIndex].beats;
    engine.userKeys.setTempo (engine, keyIndex, k.bpm);
    repaint();
    if (onChange)
        onChange();
}

void UserKeyEditor::List::defaultNoteMenu (const juce::String& uid, juce::Rectangle<int> area)
{
    double note = 1.0;
    for (const auto& t : key().taps)
        if (t.uid == uid)
            note = t.note;

    juce::PopupMenu menu;
    const int current = userkeys::noteIndex (note);
    const auto& values = userkeys::noteValues();
    // Menu ids start at 1 because a dismissed menu reports 0; the callback subtracts 1 again to
    // get back to the index.
    for (int i = 0; i < (int) values.size(); ++i)
        menu.addItem (i + 1, values[(size_t) i].label, true, i == current);

    // The menu answers later, when the list may be gone. The weak reference turns null in that
    // case, and the uid is captured as a copy.
    juce::WeakReference<List> self (this);
    effects.showMenu (menu, juce::PopupMenu::Options().withTargetScreenArea (area), [self, uid] (int result) {
        if (self != nullptr && result > 0)
            self->chooseNote (uid, result - 1);
    });
}

//==============================================================================
void UserKeyEditor::List::paintBox (juce::Graphics& g, juce::Rectangle<float> box, int state) const
{
    // State 0 is an empty outline, 1 a bar for a partly chosen group and 2 a tick. In a 16-pixel
    // box the bar is 8 wide and 2 high, centred.
    if (state == 0)
    {
        g.setColour (colour::line2);
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
        return;
    }
    g.setColour (colour::brass);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (colour::bg0);
    if (state == 2)
    {
        g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), box, juce::Justification::centred, false);
    }
    else
        g.fillRect (juce::Rectangle<float> (box.getWidth() / 2.0f, 2.0f).withCentre (box.getCentre()));
}

// Draws only for a tempo kind and a chosen plug-in. The control's name takes the 100 pixels from w
// - 200 and the pill 88 from w - 96; the row painters keep their own text clear of this area.
void UserKeyEditor::List::paintTapBits (juce::Graphics& g, const Item& item, juce::Rectangle<int> row) const
{
    if (! tapKind())
        return;
    for (const auto& t : key().taps)
    {
        if (t.uid != item.uid)
            continue;
        const int w = getWidth();
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 11.0f));
        g.drawText (t.paramName + (t.ms ? " (ms)" : " (BPM)"), juce::Rectangle<int> (w - 200, row.getY(), 100, row.getHeight()),
                    juce::Justification::centredRight, true);
        const juce::Rectangle<float> pill ((float) w - 96.0f, (float) row.getY() + 4.0f, 88.0f, (float) row.getHeight() - 8.0f);
        g.setColour (colour::raised);
        g.fillRoundedRectangle (pill, 4.0f);
        g.setFont (halvoui::font (FontKind::regular, 11.0f));
        if (t.ms)
        {
            g.setColour (colour::text);
            g.drawText (userkeys::noteText (t.note) + juce::String::fromUTF8 (" \xe2\x96\xbe"), pill, juce::Justification::centred, true);
        }
        else
        {
            g.setColour (colour::text3);
            g.drawText ("follows BPM", pill, juce::Justification::centred, true);
        }
        return;
    }
}

void UserKeyEditor::List::paint (juce::Graphics& g)
{
    const int w = getWidth();
    // No rows has two causes: the mix holds no plug-ins, or the filter hides all of them. The
    // items, which ignore the filter, tell the two apart.
    if (rows.empty())
    {
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 12.0f));
        const auto text = items.empty() ? juce::String ("No plug-ins in this session yet. Add some to the channels, then choose them here.")
                                        : "Nothing matches \"" + filter + "\".";
        g.drawFittedText (text, getLocalBounds().reduced (12), juce::Justification::topLeft, 3, 1.0f);
        return;
    }

    int top = 0;
    for (const auto& row : rows)
    {
        const int h = heightOf (row);
        const juce::Rectangle<int> r (0, top, w, h);
        const auto& group = groups[(size_t) row.group];
        // Has to use the same condition as layout(), so that the triangle points down exactly when
        // plug-in rows may follow.
        const bool open = openGroups.count (group.id) > 0 || filter.isNotEmpty();

        if (row.type == 1)
            g.setColour (halvoui::skin (juce::Colour (0xff0f0f0eu)));
        // Plug-in rows and open headers get their own background; closed headers and groups of one
        // show whatever lies behind the list.
        if (row.type == 1 || (row.type == 0 && open))
        {
            if (row.type == 0)
                g.setColour (halvoui::skin (juce::Colour (0xff171716u)));
            g.fillRect (r);
        }

        if (row.type == 0)
            paintGroupHeader (g, group, r, open);
        else if (row.type == 2)
            paintSingleRow (g, group, group.items[(size_t) row.item], r);
        else
            paintPluginRow (g, group.items[(size_t) row.item], r);

        g.setColour (colour::line.withMultipliedAlpha (0.4f));
        g.fillRect (0, top + h - 1, w, 1);
        top += h;
    }
}

void UserKeyEditor::List::paintGroupHeader (juce::Graphics& g, const Group& group, juce::Rectangle<int> r, bool open) const
{
    const int w = r.getWidth(), top = r.getY(), h = r.getHeight();
    const float mid = (float) top + (float) h / 2.0f;
    juce::Path tri;
    if (open)
        tri.addTriangle (14.0f, mid - 3.5f, 23.0f, mid - 3.5f, 18.5f, mid + 3.5f);
    else
        tri.addTriangle (14.0f, mid - 4.5f, 14.0f, mid + 4.5f, 21.0f, mid);
    g.setColour (colour::text2);
    g.fillPath (tri);

    int chosen = 0;
    for (const auto& item : group.items)
        chosen += isChosen (item) ? 1 : 0;
    const int total = (int) group.items.size();
    paintBox (g, { 32.0f, mid - 8.0f, 16.0f, 16.0f }, chosen == 0 ? 0 : chosen == total ? 2 : 1);

    g.setColour (group.barColour);
    g.fillRoundedRectangle ({ 56.0f, mid - 8.0f, 4.0f, 16.0f }, 2.0f);

    const auto nameFont = halvoui::font (FontKind::semiBold, 13.0f);
    // The 146 is the 68 pixels left of the name plus the 78 kept for the count on the right. At a
    // width of 700 the name gets at most 277, so the plug-in names start at 355 and have 267
    // pixels.
    const int nameW = juce::jmin ((int) nameFont.getStringWidthFloat (group.chainName) + 4, juce::jmax (0, (w - 146) / 2));
    g.setColour (colour::text);
    g.setFont (nameFont);
    g.drawFittedText (group.chainName, { 68, top, nameW, h }, juce::Justification::centredLeft, 1, 0.9f);

    juce::StringArray names;
    for (const auto& item : group.items)
        names.add (item.pluginName);
    const int namesX = juce::jmin (68 + nameW + 10, w - 78);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.5f));
    g.drawText (names.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 ")), juce::Rectangle<int> (namesX, top, juce::jmax (0, w - 78 - namesX), h),
                juce::Justification::centredLeft, true);

    const juce::Rectangle<float> pill ((float) w - 70.0f, mid - 10.0f, 60.0f, 20.0f);
    g.setColour (chosen == 0 ? colour::raised : halvoui::skin (juce::Colour (0xff2a2213u)));
    g.fillRoundedRectangle (pill, 10.0f);
    g.setColour (chosen == 0 ? colour::text3 : halvoui::colours::goldLight);
    g.setFont (halvoui::font (FontKind::semiBold, 10.5f));
    g.drawText (chosen == 0 ? juce::String ("none") : juce::String (chosen) + " of " + juce::String (total), pill,
                juce::Justification::centred, false);
}

void UserKeyEditor::List::paintSingleRow (juce::Graphics& g, const Group& group, const Item& item, juce::Rectangle<int> r) const
{
    const int w = r.getWidth(), top = r.getY(), h = r.getHeight();
    const float mid = (float) top + (float) h / 2.0f;
    paintBox (g, { 32.0f, mid - 8.0f, 16.0f, 16.0f }, isChosen (item) ? 2 : 0);
    g.setColour (group.barColour);
    g.fillRoundedRectangle ({ 56.0f, mid - 8.0f, 4.0f, 16.0f }, 2.0f);
    const auto nameFont = halvoui::font (FontKind::semiBold, 13.0f);
    const int nameW = (int) nameFont.getStringWidthFloat (group.chainName) + 4;
    g.setColour (colour::text);
    g.setFont (nameFont);
    g.drawText (group.chainName, juce::Rectangle<int> (68, top, nameW, h), juce::Justification::centredLeft, false);
    // nameW includes 4 spare pixels; taking them off again puts the plug-in name 10 pixels after
    // the measured end of the chain name.
    const int x = 78 + nameW - 4;
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 12.5f));
    // Tempo kinds give up 226 pixels on the right for what paintTapBits() draws, other kinds just
    // a 16-pixel margin. paintPluginRow() does the same with 210 and 10.
    g.drawText (juce::String::fromUTF8 ("\xc2\xb7  ") + item.pluginName,
                juce::Rectangle<int> (x, top, juce::jmax (0, w - (tapKind() ? 226 : 16) - x), h), juce::Justification::centredLeft, true);
    paintTapBits (g, item, r);
}

void UserKeyEditor::List::paintPluginRow (juce::Graphics& g, const Item& item, juce::Rectangle<int> r) const
{
    const int w = r.getWidth(), top = r.getY(), h = r.getHeight();
    const float mid = (float) top + (float) h / 2.0f;
    paintBox (g, { 74.0f, mid - 7.5f, 15.0f, 15.0f }, isChosen (item) ? 2 : 0);
    g.setColour (halvoui::skin (juce::Colour (0xffd9d3c8u)));
    g.setFont (halvoui::font (FontKind::regular, 12.5f));
    g.drawText (item.pluginName, juce::Rectangle<int> (98, top, juce::jmax (0, w - (tapKind() ? 210 : 10) - 98), h),
                juce::Justification::centredLeft, true);
    paintTapBits (g, item, r);
}
} // namespace cindral
