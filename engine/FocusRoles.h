#pragma once

#include <juce_core/juce_core.h>

/** Vocal focus roles: what a channel is in the mix, and so how it dips. */
namespace cindral::focus
{
/** Stored files (sessions) keep the numbers: 0 automatic, then 1..6 as below. */
enum class Role : int
{
    automatic = 0,   ///< a channel's choice only: take the role from its name
    lead = 1,
    voice = 2,
    instrument = 3,
    other = 4,
    neverDips = 5,
    crowd = 6,
};

/** A stored or chosen number as a role; a number no role has is automatic. */
constexpr Role roleFromNumber (int number) noexcept
{
    return number >= 1 && number <= 6 ? static_cast<Role> (number) : Role::automatic;
}

constexpr int storedNumber (Role role) noexcept { return static_cast<int> (role); }

/** The label the views show for a role ("Lead", "Voice", ...); empty for automatic. */
juce::String label (Role role);

/** The role a channel name suggests: never automatic or neverDips. */
Role fromName (const juce::String& name);

/** True when the name says its channel is a speaker (pastor, MC, lectern, lav ...). */
bool namesSpeaker (const juce::String& name);
} // namespace cindral::focus
