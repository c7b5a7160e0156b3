#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** The twelve named colours a user can give a channel. The channel menu, the
    colour swatches and colour-all-by-name share this one table, so a name
    always means the same colour wherever it is picked.

    These are not the colours new channels start with: those come from
    session::defaultColourFor (engine/DefaultColours.h), a shorter cycle that
    only tells neighbouring pairs apart. */
namespace cindral::colours
{
/** One palette entry. */
struct Named
{
    juce::String name;
    juce::String hint;    ///< what the colour is usually used for; may be empty
    juce::Colour colour;  ///< opaque ARGB
};

/** The twelve entries, in menu order: built once on the first call (from any
    thread), then the same list for the rest of the program. */
const std::vector<Named>& palette();

/** A channel name as colour-by-name reads it: upper case, split at every
    character that is not a letter or digit, and trailing digits cut from
    each word that is not a number ("Lead Vox1" gives LEAD, VOX). */
juce::StringArray nameWords (const juce::String& name);

/** The palette colour a channel's name says it wants ("Kick" orange, "Lead
    Vox" red, "Click" violet), or nothing when no word of it is known. The
    first matching rule of a fixed order wins, on whole words only. */
std::optional<juce::Colour> colourForName (const juce::String& name);
} // namespace cindral::colours
