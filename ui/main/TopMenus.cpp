// The four top menus as data: each built from a State the main window
// gathers as the menu opens, so a test can read every text, tick and
// enabled flag without a window.

#include "ui/main/TopMenus.h"

#include "engine/CrowdModes.h"
#include "halvoui/CommandFinder.h"
#include "ui/main/MenuCommands.h"

#include <cmath>

namespace cindral::topmenus
{
namespace
{
    namespace cmd = menucommands;

    // Decoded explicitly as UTF-8, because juce::String's plain char constructor expects ASCII.
    const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");   // " → "

    // Gives only the text shown beside an item; the menu does not handle the key. JUCE's
    // commandModifier is Cmd on macOS and Ctrl elsewhere, so one call serves both.
    juce::String shortcut (int letter, bool shift = false)
    {
        const int mods = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
        return halvo::CommandFinder::describeKey (juce::KeyPress (letter, juce::ModifierKeys (mods), 0));
    }

    void add (juce::PopupMenu& menu, int id, const juce::String& text, bool enabled = true, bool ticked = false,
              const juce::String& keys = {})
    {
        // Filled in as an Item, because the shortcut text is a field of Item and the short form of
        // addItem with an id and a text does not take it.
        juce::PopupMenu::Item item (text);
        item.setID (id).setEnabled (enabled).setTicked (ticked);
        item.shortcutKeyDescription = keys;
        menu.addItem (std::move (item));
    }

    void hintLine (juce::PopupMenu& menu, const juce::String& text)
    {
        // Disabled, so the shared hint id can't be chosen and several lines may use it.
        add (menu, cmd::hint, text, false);
    }

    //==============================================================================
    void sessionMenu (const State& s, juce::PopupMenu& m)
    {
        add (m, cmd::newSession, "New session", true, false, shortcut ('n'));
        add (m, cmd::openSession, "Open session...", true, false, shortcut ('o'));
        add (m, cmd::saveSession, "Save session", true, false, shortcut ('s'));
        add (m, cmd::saveSessionAs, "Save session as...", true, false, shortcut ('s', true));
        m.addSeparator();
        // Greyed while the welcome page already shows, and while s.locked is set.
        add (m, cmd::closeSession, "Close session (back to the home screen)", ! s.welcomeShown && ! s.locked, false, shortcut ('w'));
        add (m, cmd::welcomePage, "Welcome page (audio setup and sessions)");
        add (m, cmd::quickSetup, "Quick setup...");
    }

    juce::PopupMenu deskMenu (const State& s)
    {
        juce::PopupMenu m;
        const auto deviceName = deviceNameOf (s.deviceKey);
        // Tests the key and not the name, because a key without a "|" has no name: the item below
        // then reads "Treat this interface as a desk" and is still enabled.
        const bool known = s.deviceKey.isNotEmpty();

        add (m, cmd::deskGuide, s.knownDeskName.isNotEmpty() ? "Desk setup steps for the " + s.knownDeskName + "..."
                                                             : juce::String ("Desk setup steps..."),
             known);
        // A recognised desk is a ticked, disabled line, as there is nothing to toggle; otherwise
        // the tick follows markedAsDesk. Both forms use the same id.
        if (s.deviceIsDesk)
            add (m, cmd::manualDesk, deviceName + " is recognised as a desk", false, true);
        else
            add (m, cmd::manualDesk, "Treat " + (deviceName.isNotEmpty() ? deviceName : juce::String ("this interface")) + " as a desk",
                 known, s.markedAsDesk);
        m.addSeparator();
        add (m, cmd::wingSetup, "Set up a WING over the network (USB audio)...");
        add (m, cmd::wingCardSetup, "Set up a WING over the network (its SoundGrid / Dante card)...");
        add (m, cmd::x32Setup, "Set up an X32 / M32 over the network...");
        // Left out altogether, not greyed, until a network desk is set up; both texts start with
        // that desk's name.
        if (s.networkDeskSetUp)
        {
            add (m, cmd::deskOnly, s.lastDeskName + ": desk only (bypass Pondera)");
            add (m, cmd::deskThrough, s.lastDeskName + ": back through Pondera");
        }
        m.addSeparator();
        // One exact family name picks the first label; an empty or any other one gets the second,
        // so the three texts below name a desk in either case.
        const juce::String desk = s.family == "X32" ? "X32 / M32" : "WING";
        add (m, cmd::deskNames, desk + ": get channel names (routing stays as it is)...");
        add (m, cmd::deskMirror, desk + arrow + "Pondera: match the strips to the desk...");
        add (m, cmd::deskPush, "Pondera" + arrow + desk + ": send the strips' routing to the desk...");
        return m;
    }

    juce::PopupMenu routingMenu (const State& s)
    {
        juce::PopupMenu m;
        add (m, cmd::autoRoute, "Route automatically when a desk is connected", true, s.autoRoute);
        add (m, cmd::autoSwitchToDesk, "Switch to a desk as soon as it's plugged in", true, s.autoSwitchToDesk);
        m.addSeparator();
        // The two routes act on a device, so they need one open; the two settings above can be
        // changed without it.
        add (m, cmd::routeAsInserts, "Route as inserts now (channel N back on output N)", s.deviceOpen);
        add (m, cmd::routeAsMixer, "Route as a mixer now (Main L/R on outputs 1-2)", s.deviceOpen);
        add (m, cmd::forgetRouting, "Forget the routing remembered for this interface", s.routingRemembered);
        return m;
    }

    juce::PopupMenu engineMenu (const State& s)
    {
        juce::PopupMenu m;
        add (m, cmd::sandbox, "Run third-party plugins in a sandbox", true, s.sandbox);
        add (m, cmd::latencyCompensation, "Line up channels (latency compensation)", true, s.latencyCompensation);
        // Greyed at a count of 0, when there is nothing to turn back on.
        add (m, cmd::resetFaults, "Turn auto-bypassed plugins back on", s.faultedPlugins > 0);
        return m;
    }

    juce::PopupMenu skinMenu (const State& s)
    {
        juce::PopupMenu m;
        // The position of a name is both its offset from skinFirst and the skin's stored number,
        // so the order here must match storedNumber: 2 ticks "Grey". A sixth name also needs the
        // loop's 5 raised and a free id after skinFirst + 4.
        const char* names[] = { "Dark", "Bright", "Grey", "Slate", "Black" };
        for (int k = 0; k < 5; ++k)
            add (m, cmd::skinFirst + k, names[k], true, halvoui::storedNumber (s.skin) == k);
        return m;
    }

    void setupMenu (const State& s, juce::PopupMenu& m)
    {
        m.addSectionHeader ("Audio");
        add (m, cmd::audioSettings, "Audio settings...");
        add (m, cmd::audioIO, "Audio I/O setup (inputs, outputs, add or remove channels)...");
        add (m, cmd::routingWindow, "Routing window (every channel and output at once)...");
        add (m, cmd::pluginManager, "Plugin manager...");
        m.addSeparator();
        m.addSectionHeader ("Your desk");
        m.addSubMenu ("Desk", deskMenu (s));
        m.addSubMenu ("Routing", routingMenu (s));
        m.addSubMenu ("Engine", engineMenu (s));
        m.addSeparator();
        m.addSectionHeader ("Look and start-up");
        m.addSubMenu ("Skin", skinMenu (s));
        add (m, cmd::welcomeAtStart, "Show the welcome page when Pondera opens", true, s.welcomeAtStart);
    }

    // An item's id carries its value: subtracting base gives the decibels back, so base + 8 means
    // 8 dB. The ids from base up to base plus the largest value must therefore stay free of other
    // commands, and a negative value would fall below base.
    juce::PopupMenu dipMenu (int base, std::initializer_list<int> values, int current, const char* zeroText)
    {
        juce::PopupMenu m;
        // A tick needs an exact match: a current dip of 4 with the choices 3, 5, 8 and 12 ticks
        // nothing. zeroText replaces only the 0 entry, and null leaves it as "0 dB".
        for (const int db : values)
            add (m, base + db, db == 0 && zeroText != nullptr ? juce::String (zeroText) : juce::String (db) + " dB", true, db == current);
        return m;
    }

    void toolsMenu (const State& s, juce::PopupMenu& m)
    {
        m.addSectionHeader ("Mixing helpers");
        add (m, cmd::userKeys, "User Keys (set them up)...");

        // Filled completely before it is added to m, because addSubMenu takes the menu by value
        // and later items would not show up.
        juce::PopupMenu focus;
        add (focus, cmd::focusOn, "Vocal focus on (whole session)", true, s.focusOn);
        // The dip is rounded to whole decibels before the comparison, so 4.8 becomes 5 and ticks
        // "5 dB".
        focus.addSubMenu ("Everything dips under the lead by",
                          dipMenu (cmd::leadDipFirst, { 3, 5, 8, 12 }, roundedDip (s.leadDipDb), nullptr));
        focus.addSubMenu ("The instruments dip under the voices by",
                          dipMenu (cmd::voicesDipFirst, { 0, 2, 3, 5 }, roundedDip (s.voicesDipDb), "Not at all"));
        focus.addSeparator();
        hintLine (focus, "Each channel's role: its focus button on the strip");
        m.addSubMenu ("Vocal focus", focus);

        juce::PopupMenu crowd;
        // The tick compares stored numbers while the id offsets 0 to 2 are written out, so a new
        // mode needs both.
        add (crowd, cmd::crowdModeFirst + 0, "Follow the pastor: dip while he speaks", true, s.crowdMode == storedNumber (CrowdMode::follow));
        add (crowd, cmd::crowdModeFirst + 1, "Hold where they are", true, s.crowdMode == storedNumber (CrowdMode::hold));
        add (crowd, cmd::crowdModeFirst + 2, "Up: no dipping (worship, altar call)", true, s.crowdMode == storedNumber (CrowdMode::up));
        crowd.addSeparator();
        add (crowd, cmd::crowdLearn, "Learn the room (5 s: the pastor's mic open, not speaking)");
        hintLine (crowd, "Make a channel a crowd mic: its focus button on the strip");
        m.addSubMenu ("Crowd mics", crowd);

        m.addSeparator();
        m.addSectionHeader ("Share the controls");
        // The on state is part of the text here, not a tick, and the dots stay last in both forms.
        add (m, cmd::remote, juce::String ("Phone & tablet remote") + (s.remoteOn ? " (on)..." : "..."));
        add (m, cmd::volunteer, "Volunteer mode (lock everything but scenes and mutes)...");
    }

    void helpMenu (const State& s, juce::PopupMenu& m)
    {
        add (m, cmd::learn, "Learn Pondera (and what's new)", true, s.learnOpen);
        // The text comes from the finder's own shortcutKey, so it follows when that key changes.
        add (m, cmd::findCommand, "Find a command...", true, false, halvo::CommandFinder::describeKey (halvo::CommandFinder::shortcutKey()));
        add (m, cmd::helpCards, "Help cards when you point at a control", true, s.helpCardsOn);
        m.addSeparator();
        add (m, cmd::privacy, "Privacy (usage sharing and crash reports)...");
        add (m, cmd::about, "About Pondera");
    }
} // namespace

// Appends to out and does not clear it, so pass an empty menu to get just this one. The ticks and
// enabled flags are those of state at this moment; a later change needs a new fill.
void fill (cmd::Menu menu, const State& state, juce::PopupMenu& out)
{
    switch (menu)
    {
        case cmd::Menu::session: sessionMenu (state, out); break;
        case cmd::Menu::setup:   setupMenu (state, out); break;
        case cmd::Menu::tools:   toolsMenu (state, out); break;
        case cmd::Menu::help:    helpMenu (state, out); break;
        default: break;   // not a menu of the top bar
    }
}

juce::String deviceNameOf (const juce::String& deviceKey)
{
    // Only the first "|" splits: "type|Desk|2" gives "Desk|2". Without one the name is empty,
    // which deskMenu replaces with "this interface".
    return deviceKey.contains ("|") ? deviceKey.fromFirstOccurrenceOf ("|", false, false) : juce::String();
}

// lrint has no defined result for NaN or infinity, so these become 0; 2.5 gives 2 and 3.5 gives 4.
// In toolsMenu a 0 ticks "Not at all" for the voices and nothing for the lead.
int roundedDip (float db)
{
    // The default rounding mode sends halves to the even neighbour.
    return std::isfinite (db) ? (int) std::lrint (db) : 0;
}
} // namespace cindral::topmenus
