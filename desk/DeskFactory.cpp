/*
 * Turns a family name into a driver and a found desk into its display name; both hang on an exact
 * match with "X32", and everything else is treated as a WING.
 */
#include "desk/DeskDriver.h"
#include "desk/DeskMakers.h"

namespace cindral::remote
{
std::unique_ptr<Desk> make (const juce::String& family, const DiscoveryOptions& discovery)
{
    auto options = discovery;
    if (family == "X32")
    {
        if (options.port <= 0)
            options.port = 10023;
        return makeX32Desk (options);
    }
    if (options.port <= 0)
        options.port = 2222;
    return makeWingDesk (family == "WING card" ? "MOD" : "USB", options);
}

juce::String deskName (const Desk& desk, const wing::Console& console)
{
    if (desk.family() != "X32")
        return "WING";
    // Ignores case and surrounding text, so "m32r" gives "M32"; any other model that isn't empty
    // gives "X32".
    if (console.model.containsIgnoreCase ("M32"))
        return "M32";
    return console.model.isEmpty() ? "X32 / M32" : "X32";
}
} // namespace cindral::remote
