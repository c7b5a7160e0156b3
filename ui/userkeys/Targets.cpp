/*
 * Translates between a key's stored target and the entries of a list box, in both directions.
 * targetsFor() builds the entries for the key's kind and marks the current one, and chooseTarget()
 * takes an id from that same box and writes the choice back. Most ids are the target plus 1000,
 * which keeps them clear of 0, the id for nothing selected, and turns a target of -1 into 999.
 * Plug-ins are the exception: they are numbered by position and identified by uid.
 */
#include "ui/userkeys/Targets.h"

namespace cindral::userkeys
{
namespace
{
// chooseTarget() reads the uid back from behind the last "#", so a "#" in a chain or plug-in name
// does no harm, but the uid must stay last and contain none.
juce::String pluginEntryText (const PluginRef& p)
{
    // The uid rides at the end after a run of spaces, out of sight in the box.
    return p.chainName + "  " + juce::String::fromUTF8 ("\xc2\xb7") + "  " + p.pluginName
         + juce::String::repeatedString (" ", 20) + "#" + p.uid;
}
} // namespace

// Leaves the key alone; a corrected target is handed back in box.target for the caller to store.
TargetBox targetsFor (const UserKey& key, const TargetSources& src)
{
    TargetBox box;
    box.target = key.target;
    auto& e = box.entries;

    switch ((int) key.kind)
    {
        case 3:
        {
            e.push_back ({ "Main L/R", 999 });
            bool listed = false;
            for (const auto& [place, name] : src.mixes)
            {
                e.push_back ({ name, 1000 + place });
                listed = listed || place == key.target;
            }
            if (! listed)
                box.target = -1;  // a removed mix falls back to Main L/R
            // Target 2 selects id 1002, and -1 selects Main L/R at 999.
            box.selected = box.target < 0 ? 999 : 1000 + box.target;
            break;
        }
        // Selection goes by uid and not by position, so it follows a plug-in that moved in the
        // list. If the uid is not there, selected stays 0 and the box shows nothing.
        case 10:
            for (size_t i = 0; i < src.plugins.size(); ++i)
            {
                e.push_back ({ pluginEntryText (src.plugins[i]), (int) i + 1 });
                if (src.plugins[i].uid == key.pluginUid)
                    box.selected = (int) i + 1;
            }
            if (e.empty())
                e.push_back ({ "No plug-ins yet", 999999, true });
            break;
        // The text counts scenes from 1 while the id uses the index from 0: the first scene reads
        // "1" and has id 1000. A target beyond the list selects nothing but is kept.
        case 13:
            for (int i = 0; i < src.scenes.size(); ++i)
            {
                e.push_back ({ juce::String (i + 1) + "  " + src.scenes[i], 1000 + i });
                if (i == key.target)
                    box.selected = 1000 + i;
            }
            if (e.empty())
                e.push_back ({ "No scenes yet", 1, true });
            break;
        // Unlike kind 3 there is no Main L/R to fall back on, so a mix that is not listed keeps
        // its target and selects nothing.
        case 15:
            for (const auto& [place, name] : src.mixes)
            {
                e.push_back ({ name, 1000 + place });
                if (place == key.target)
                    box.selected = 1000 + place;
            }
            if (e.empty())
                e.push_back ({ "No mixes yet (+ Add bus)", 1, true });
            break;
        case 18:
            e = { { "Audio I/O setup", 1000 }, { "Routing", 1001 }, { "Plug-in list", 1002 }, { "Audio settings", 1003 } };
            if (box.target < 0 || box.target > 3)
                box.target = 0;
            box.selected = 1000 + box.target;
            break;
        // The target is a step here: -1 for the previous channel, and any other value becomes 1
        // for the next.
        case 19:
            e = { { "Next channel", 1001 }, { "Previous channel", 999 } };
            if (box.target != -1)
                box.target = 1;
            box.selected = box.target == -1 ? 999 : 1001;
            break;
        case 21:
            e = { { "Follow the pastor", 1000 }, { "Hold where they are", 1001 }, { "Up (no dipping)", 1002 },
                  { "Follow / up, each press", 1003 } };
            if (box.target < 0 || box.target > 3)
                box.target = 0;
            box.selected = 1000 + box.target;
            break;
        default:
            break;
    }
    return box;
}

// The id is searched among the box's entries first, so 0, a placeholder or an unknown id can't
// reach the subtraction below and change the key.
bool chooseTarget (UserKey& key, const TargetBox& box, int id)
{
    for (const auto& entry : box.entries)
    {
        if (entry.id != id)
            continue;
        if (entry.placeholder)
            return false;
        if (key.kind == UserKey::Kind::openPlugin)
            key.pluginUid = entry.text.fromLastOccurrenceOf ("#", false, false);
        else
            key.target = id - 1000;
        return true;
    }
    return false;
}
} // namespace cindral::userkeys
