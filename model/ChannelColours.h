#pragma once

#include <juce_graphics/juce_graphics.h>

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
} // namespace cindral::colours
