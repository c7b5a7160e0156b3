/*
 * Offers channel counts as a menu, turns a chosen id back into a count and reads a typed one. A
 * fixed size travels inside its id, and building and decoding both go by the same list of sizes.
 */
#include "ui/main/ChannelCountMenu.h"

#include "engine/EngineIds.h"

#include <algorithm>
#include <iterator>

namespace cindral::channelcount
{
namespace
{
    constexpr int sizes[] { 8, 16, 24, 32, 48, 64, 96, 128 };

    bool isOneOfTheSizes (int n)
    {
        return std::find (std::begin (sizes), std::end (sizes), n) != std::end (sizes);
    }
} // namespace

juce::PopupMenu menu (int deviceInputs, int requested)
{
    juce::PopupMenu m;
    m.addSectionHeader ("Channel strips");
    m.addItem (matchInterface,
               "Match my interface (" + juce::String (deviceInputs) + (deviceInputs == 1 ? " input)" : " inputs)"),
               true, requested == 0);
    m.addSeparator();
    for (const int n : sizes)
        m.addItem (fixedBase + n, juce::String (n) + " channels" + (deviceInputs < n ? "   (more than your inputs)" : ""),
                   true, requested == n);
    // Ticked for a count outside the list, such as 20; a request of 0 belongs to the first item.
    m.addItem (otherNumber, "Other number...", true, requested >= 1 && ! isOneOfTheSizes (requested));
    return m;
}

int requestedFor (int id)
{
    if (id == matchInterface)
        return 0;
    // Id 124 gives 24, but 120 falls through to -1 because 20 is not an offered size.
    if (id > fixedBase && isOneOfTheSizes (id - fixedBase))
        return id - fixedBase;
    return -1;
}

int parseCount (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';

    juce::int64 value = 0;
    // Stopping once the value passes the limit keeps a long run of digits from overflowing: with a
    // limit of 128, "9999" stops at 999 and is clamped below.
    while (juce::CharacterFunctions::isDigit (*p) && value <= numChannelRecords)
        value = value * 10 + (p.getAndAdvance() - '0');
    if (negative)
        value = -value;
    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) numChannelRecords, value);
}
} // namespace cindral::channelcount
