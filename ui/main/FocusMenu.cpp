/*
 * Turns the focus and crowd settings into a popup menu, and turns the id of a chosen item back
 * into one setting with its value. build and choiceFor meet only in the ids: both read the same
 * preset tables and bases, so a change to one has to be matched in the other. Neither applies
 * anything; the caller acts on the returned Choice. learnedThreshold stands apart and works out a
 * speaking threshold from a measured level.
 */
#include "ui/main/FocusMenu.h"

#include "engine/CrowdModes.h"
#include "engine/FocusRoles.h"

#include <cmath>

namespace cindral::focusmenu
{
namespace
{
    // The position in a table is part of the item id. The bases of depths, lifts and thresholds
    // lie ten apart, so an eleventh entry would run into the next range.
    const int depths[] = { 6, 10, 15, 20 };
    const int lifts[] = { 0, 2, 3, 6 };
    const int thresholds[] = { -50, -45, -40, -35, -30, -25 };
    // Tenths of a second keep 1.5 s a whole number: 15 is shown as "1.5 s" and comes back from
    // choiceFor as 1500 ms.
    const int holdTenths[] = { 10, 15, 20, 30 };
    const int leadDips[] = { 3, 5, 8, 12 };
    const int voiceDips[] = { 0, 2, 3, 5 };

    // Compares by nearest whole number: 9.8 ticks the 10 dB item, while 7.2 becomes 7 and ticks no
    // depth at all.
    bool is (float setting, int number) { return juce::roundToInt (setting) == number; }

    // The added one keeps a stored number of 0 away from id 0, which JUCE returns for a menu
    // closed without a choice.
    int itemFor (focus::Role role) { return focus::storedNumber (role) + 1; }
} // namespace

juce::PopupMenu build (const State& s)
{
    juce::PopupMenu menu;
    // With two or more targets the heading counts them, but the ticks below still show the one
    // State passed in.
    menu.addSectionHeader ((s.targets >= 2 ? juce::String (s.targets) + " channels" : s.channelName) + ": vocal focus and crowd mics");

    using focus::Role;
    const std::pair<Role, const char*> roles[] = {
        { Role::lead, "Lead: the pastor, the lead voice. Everything else dips under it" },
        { Role::voice, "Voice: BVs, choir. The instruments dip under them" },
        { Role::instrument, "Instrument: band, keys, drums. Dips under the voices" },
        { Role::other, "Other: dips under the lead only" },
        { Role::neverDips, "Never dips" },
        { Role::crowd, "Crowd: a crowd / audience mic. Dips while the pastor speaks, up when he stops" },
    };
    // Kept out of the table above because its text depends on the role the name suggests.
    menu.addItem (itemFor (Role::automatic), "Auto: from the name (" + focus::label (s.autoRole) + ")", true,
                  s.focus == Role::automatic);
    for (const auto& [role, text] : roles)
        menu.addItem (itemFor (role), text, true, s.focus == role);

    juce::PopupMenu crowd;
    {
        // The submenu's title shows the answer in effect: under automatic that is `speech`, so the
        // user sees yes or no without opening it.
        const bool keys = s.crowdKey == CrowdKey::yes || (s.crowdKey == CrowdKey::automatic && s.speech);
        juce::PopupMenu key;
        key.addItem (crowdKeyAuto, "Auto: a speaking Lead (pastor, pulpit, MC) keys the crowd", true, s.crowdKey == CrowdKey::automatic);
        key.addItem (crowdKeyYes, "Yes", true, s.crowdKey == CrowdKey::yes);
        key.addItem (crowdKeyNo, "No", true, s.crowdKey == CrowdKey::no);
        crowd.addSubMenu (juce::String ("Keys the crowd (") + (keys ? "yes" : "no") + ")", key);
    }
    crowd.addSeparator();
    // choiceFor returns the offset from modeBase as the mode, so id 312 gives 2. Reordering these
    // items must leave each offset with its own mode.
    crowd.addItem (modeBase + 0, "Follow the pastor: dip while he speaks", true, s.crowdMode == storedNumber (CrowdMode::follow));
    crowd.addItem (modeBase + 1, "Hold where they are", true, s.crowdMode == storedNumber (CrowdMode::hold));
    crowd.addItem (modeBase + 2, "Up: no dipping (worship, altar call)", true, s.crowdMode == storedNumber (CrowdMode::up));
    crowd.addSeparator();

    const bool crowdMic = s.focus == Role::crowd || s.autoRole == Role::crowd;
    juce::PopupMenu depth, lift, threshold, hold;
    for (int i = 0; i < (int) std::size (depths); ++i)
        depth.addItem (depthBase + i, juce::String (depths[i]) + " dB", true, is (s.crowdDepthDb, depths[i]));
    for (int i = 0; i < (int) std::size (lifts); ++i)
        lift.addItem (liftBase + i, lifts[i] == 0 ? juce::String ("No: stays at its fader") : "+" + juce::String (lifts[i]) + " dB",
                      true, is (s.crowdLiftDb, lifts[i]));
    for (int i = 0; i < (int) std::size (thresholds); ++i)
        threshold.addItem (thresholdBase + i, juce::String (thresholds[i]) + " dB", true, is (s.crowdThresholdDb, thresholds[i]));
    // Dividing milliseconds by 100 gives tenths to match the table: 1500 becomes 15.
    for (int i = 0; i < (int) std::size (holdTenths); ++i)
        hold.addItem (holdBase + i, juce::String (holdTenths[i] / 10.0, 1) + " s", true, is (s.crowdHoldMs / 100.0f, holdTenths[i]));
    // crowdMic greys out only this submenu and the next; the threshold and the hold can be opened
    // from any channel.
    crowd.addSubMenu ("A crowd mic dips by", depth, crowdMic);
    crowd.addSubMenu ("And lifts while the pastor is quiet", lift, crowdMic);
    crowd.addSubMenu ("The pastor counts as speaking above (now " + juce::String (juce::roundToInt (s.crowdThresholdDb)) + " dB)", threshold);
    crowd.addSubMenu ("Stays down after the last word", hold);
    crowd.addItem (learnRoom, "Learn the room (5 s: the pastor's mic open, not speaking)");
    menu.addSubMenu ("Crowd mics", crowd);

    menu.addSeparator();
    menu.addItem (focusOnId, "Vocal focus on (whole session)", true, s.focusOn);
    juce::PopupMenu lead, voices;
    // These ids carry the dB itself instead of an index, so 105 means 5 dB and the table can be
    // reordered freely.
    for (const int db : leadDips)
        lead.addItem (100 + db, juce::String (db) + " dB", true, is (s.focusLeadDb, db));
    for (const int db : voiceDips)
        voices.addItem (200 + db, db == 0 ? juce::String ("Not at all") : juce::String (db) + " dB", true, is (s.focusVoicesDb, db));
    menu.addSubMenu ("Everything dips under the lead by", lead);
    menu.addSubMenu ("The instruments dip under the voices by", voices);
    menu.addSeparator();
    // Disabled lines that only explain. They may share -1, which matches no range in choiceFor.
    menu.addItem (-1, "Vocal focus: only Pondera's Main L/R and groups dip; what goes back to the desk is untouched.", false);
    menu.addItem (-1, "A crowd mic dips everywhere it goes, its return to the desk too.", false);
    return menu;
}

// The inverse of build. The id ranges don't overlap, and an id that fits none of them, 0 included,
// gives Setting::none.
Choice choiceFor (int id)
{
    using S = Choice::Setting;
    const auto inRange = [id] (int base, int count) { return id >= base && id < base + count; };
    // Relies on automatic having the lowest stored number and crowd the highest; a role numbered
    // outside them would not be recognised.
    if (id >= itemFor (focus::Role::automatic) && id <= itemFor (focus::Role::crowd))
        return { S::role, (float) (id - 1) };
    if (id == learnRoom)
        return { S::learn, 0.0f };
    if (id == crowdKeyAuto || id == crowdKeyYes || id == crowdKeyNo)
        return { S::crowdKey, (float) (int) (id == crowdKeyAuto ? CrowdKey::automatic : id == crowdKeyYes ? CrowdKey::yes : CrowdKey::no) };
    if (inRange (modeBase, 3))
        return { S::crowdMode, (float) (id - modeBase) };
    if (inRange (depthBase, (int) std::size (depths)))
        return { S::depth, (float) depths[id - depthBase] };
    if (inRange (liftBase, (int) std::size (lifts)))
        return { S::lift, (float) lifts[id - liftBase] };
    if (inRange (thresholdBase, (int) std::size (thresholds)))
        return { S::threshold, (float) thresholds[id - thresholdBase] };
    // For example, id 352 is index 2, so 20 tenths, returned as 2000 ms.
    if (inRange (holdBase, (int) std::size (holdTenths)))
        return { S::holdMs, (float) holdTenths[id - holdBase] * 100.0f };
    // The item carries no new state, so the value stays 0 and says nothing about on or off.
    if (id == focusOnId)
        return { S::focusOn, 0.0f };
    for (const int db : leadDips)
        if (id == 100 + db)
            return { S::leadDip, (float) db };
    for (const int db : voiceDips)
        if (id == 200 + db)
            return { S::voicesDip, (float) db };
    return {};
}

std::optional<int> learnedThreshold (float learnedDb)
{
    // Written as a negation so that NaN is turned away too; it would pass a plain "less than" test
    // and reach the cast to int.
    if (! (learnedDb >= -80.0f))
        return std::nullopt;
    const auto raised = std::round ((double) learnedDb + 6.0);   // halves away from zero
    // A loud room of -5 dB gives 1 and is held at -15; -80 gives -74 and is held at -60.
    return juce::jlimit (-60, -15, (int) raised);
}
} // namespace cindral::focusmenu
