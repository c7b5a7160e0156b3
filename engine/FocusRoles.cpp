/*
 * Guesses a channel's role, and whether it carries a speaker, from its name alone. A name is
 * normalised once, then tested against word lists in a fixed order, where the first list to match
 * decides. Nothing is stored between calls.
 */
#include "engine/FocusRoles.h"

#include <initializer_list>

namespace cindral::focus
{
namespace
{
/** Lower case, separators as spaces, a space at each end: a word w is then
    found where " " + w occurs, i.e. at the start of any word of the name. */
juce::String normalise (const juce::String& name)
{
    auto text = name.toLowerCase();
    for (auto c : { '_', '-', '.', '/', '(', ')' })
        text = text.replaceCharacter ((juce::juce_wchar) c, ' ');
    // The closing space lets entries that end in a space, such as "mc ", match a last word too:
    // "Stage-MC" becomes " stage mc ", while "McCoy" stays unmatched.
    return " " + text + " ";
}

bool hasAny (const juce::String& normalised, std::initializer_list<const char*> words)
{
    // Only the start of a word is tied down, so "tom" finds "Toms" but not "Bottom".
    for (auto* word : words)
        if (normalised.contains (" " + juce::String (word)))
            return true;
    return false;
}
} // namespace

juce::String label (Role role)
{
    switch (role)
    {
        case Role::lead:       return "Lead";
        case Role::voice:      return "Voice";
        case Role::instrument: return "Instrument";
        case Role::other:      return "Other";
        case Role::neverDips:  return "Never dips";
        case Role::crowd:      return "Crowd";
        default:               return {};
    }
}

Role fromName (const juce::String& name)
{
    const auto n = normalise (name);

    if (hasAny (n, { "crowd", "audience" }))
        return Role::crowd;

    if (hasAny (n, { "pastor", "preach", "pulpit", "sermon", "speech", "speak", "lectern", "mc ", "host",
                     "lead vo", "leadvo", "lead ", "minister", "bishop", "rev " }))
        return Role::lead;

    // Tested before the instruments, so "Bass Vox" is a voice although "bass" is listed below.
    if (hasAny (n, { "vox", "vocal", "voc", "bv", "bgv", "choir", "singer", "worship", "voice", "harmony",
                     "alto", "tenor", "soprano", "praise" }))
        return Role::voice;

    if (hasAny (n, { "kick", "snare", "tom", "oh", "overhead", "hat", "hh", "cym", "ride", "drum", "kit",
                     "perc", "bass", "keys", "key ", "piano", "organ", "synth", "pad", "gtr", "guitar",
                     "acoustic", "ag ", "eg ", "band", "track", "click", "horn", "sax", "trumpet",
                     "trombone", "violin", "string", "cajon", "conga", "bongo", "talking drum", "shaker",
                     "playback", "aux in", "laptop", "music" }))
        return Role::instrument;

    // Empty and unrecognised names end here.
    return Role::other;
}

// Keeps its own list, apart from the lead one: "Lav 2" is true here yet other in fromName, and
// "Lead Vox" is the reverse, false here yet lead there.
bool namesSpeaker (const juce::String& name)
{
    return hasAny (normalise (name), { "pastor", "preach", "pulpit", "sermon", "speech", "speak", "lectern",
                                       "mc ", "host", "minister", "bishop", "rev ", "announce", "lav" });
}
} // namespace cindral::focus
