#pragma once

#include "model/UserKeys.h"

#include <vector>

/** What the user key editor shows for each kind: texts, groups and sections. */
namespace cindral::userkeys
{
/** The kind's label, or empty for a stored kind outside 0..21. */
juce::String labelOf (int kind);

/** The help line under the title. */
juce::String helpOf (int kind);

/** The hint in the problem line when there is no problem. */
juce::String hintOf (int kind);

struct KindGroup
{
    juce::String title;
    std::vector<UserKey::Kind> kinds;
};

/** The eight groups of the kind picker, in order; every kind is in one. */
const std::vector<KindGroup>& kindGroups();

/** The sections a kind shows besides the header and the trigger section. */
struct Sections
{
    bool behaviour = false;   ///< "each press" / "while held"
    bool plugins = false;     ///< the plug-in list (delays for kinds 1 and 4)
    bool tempo = false;
    bool channels = false;
    bool target = false;      ///< the target list box
    bool midiOut = false;
};
Sections sectionsOf (int kind);

/** The target list box's caption ("WHICH", "PLUG-IN", ...), or empty. */
juce::String targetCaptionOf (int kind);

/** The captions of the two behaviour buttons. */
struct BehaviourCaptions
{
    juce::String eachPress, whileHeld;
};
BehaviourCaptions behaviourCaptionsOf (int kind);

/** A key's name cut to the 24 characters a pad has room for. */
juce::String cutName (const juce::String& name);

/** The key's kind as a number, for the tables above. */
inline int kindValue (const UserKey& key) noexcept { return (int) key.kind; }

/** True for a kind the tables know (0..21). */
inline bool isKnownKind (int kind) noexcept { return kind >= 0 && kind < (int) UserKey::kinds.size(); }
} // namespace cindral::userkeys
