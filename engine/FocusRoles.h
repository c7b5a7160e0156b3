#pragma once

#include <juce_core/juce_core.h>

/** Vocal focus roles: what a channel is in the mix, and so how it dips. */
namespace cindral::focus
{
enum Role : int
{
    automatic = 0,   ///< a channel's choice only: take the role from its name
    lead = 1,
    voice = 2,
    instrument = 3,
    other = 4,
    neverDips = 5,
    crowd = 6,
};

/** The label the views show for a role ("Lead", "Voice", ...); empty for 0 or unknown. */
juce::String label (int role);

/** The role a channel name suggests: 1, 2, 3, 4 or 6 (never 0 or 5). */
int fromName (const juce::String& name);

/** True when the name says its channel is a speaker (pastor, MC, lectern, lav ...). */
bool namesSpeaker (const juce::String& name);
} // namespace cindral::focus
