#include "ui/main/MainSettings.h"

#include "desk/RoutingMemory.h"
#include "remote/RemotePin.h"

namespace cindral::mainsettings
{
bool showsLearnBadge (const juce::String& learnSeen)
{
    return learnSeen != version;
}

juce::StringArray nonBlankLines (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty())
            lines.remove (i);
        else
            lines.set (i, lines[i].trimCharactersAtEnd ("\r"));
    return lines;
}

juce::ValueTree routingMemoryFrom (const juce::String& xmlText)
{
    // The desk side's reader bounds the text and checks every entry, so a
    // damaged setting is never half taken.
    return autoroute::Memory::fromXmlString (xmlText).root;
}

PinChoice choosePin (const juce::String& stored)
{
    const bool fourDigits = stored.length() == 4 && stored.containsOnly ("0123456789");
    if (fourDigits)
        return { stored, false };

    const auto drawn = drawRemotePin();
    // Without the system's random source there is no PIN to store: the server
    // then keeps an empty PIN, which opens nothing, and the next start tries again.
    return { drawn, drawn.isNotEmpty() };
}
} // namespace cindral::mainsettings
