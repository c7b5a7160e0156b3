// The "deviceRouting" setting as the main window reads it at start, then
// every remembered snapshot applied to an engine for a small interface.

#include "fuzz/FuzzSupport.h"

#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "reading/Reading.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::needMessageManager();
    static auto* engine = new cindral::AudioEngine();

    juce::String text;
    if (! fuzz_support::asText (data, size, text))
    {
        // Raw bytes still reach the layer, which must refuse them.
        (void) cindral::reading::xmlFromBytes (reinterpret_cast<const char*> (data), size,
                                               cindral::reading::limits::routingMemory);
        return 0;
    }

    const auto memory = cindral::autoroute::Memory::fromXmlString (text);
    const auto& root = memory.root;
    for (int i = 0; i < juce::jmin (4, root.getNumChildren()); ++i)
    {
        const auto key = root.getChild (i).getProperty (cindral::autoroute::ids::device).toString();
        cindral::autoroute::restore (*engine, memory.get (key), 8, 8);
    }
    (void) memory.toXmlString();
    return 0;
}
