/*
 * Words the notices for a saved audio device whose server does not answer yet, and for the moment
 * it opens. Both functions cut the same key at its first "|" and return a fresh Texts; nothing is
 * kept between calls.
 */
#include "ui/main/DeviceWait.h"

namespace cindral::devicewait
{
namespace
{
    juce::String serverTypeIn (const juce::String& key) { return key.upToFirstOccurrenceOf ("|", false, false); }
    // Without a "|" this gives an empty name, while serverTypeIn gives the whole key.
    juce::String deviceNameIn (const juce::String& key) { return key.fromFirstOccurrenceOf ("|", false, false); }
} // namespace

Texts waiting (const juce::String& key, bool serverThere)
{
    const auto type = serverTypeIn (key);
    const auto server = "the " + type + " server";
    Texts t;
    t.title = "Waiting for " + server;
    // Both ternaries follow serverThere, so the diagnosis and the remedy have to change together.
    t.detail = (serverThere ? "It is there but doesn't answer. Pondera opens " + deviceNameIn (key) + " once it does; "
                            : "It isn't running. Pondera opens " + deviceNameIn (key) + " as soon as it starts; ")
             + "nothing plays or records until then. " + (serverThere ? "Restart " : "Start ") + server
             + ", or choose another interface in Audio settings.";
    t.emptyMixer = "Your channels appear as soon as " + server + " answers.";
    t.statusDevice = "Waiting for " + type;
    return t;
}

Texts opened (const juce::String& key)
{
    Texts t;
    // The two mixer and status texts stay empty here.
    t.title = "The " + serverTypeIn (key) + " server answered";
    t.detail = "Pondera opened " + deviceNameIn (key) + ".";
    return t;
}
} // namespace cindral::devicewait
