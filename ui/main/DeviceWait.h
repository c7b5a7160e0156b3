#pragma once

#include <juce_core/juce_core.h>

/** What the window says while the device saved last waits for its audio
    server (a JACK server not started yet, or not answering): not "no audio
    device", which would send the user to choose one they already chose. */
namespace cindral::devicewait
{
struct Texts
{
    juce::String title;          ///< the notice's title, also the empty mixer's
    juce::String detail;         ///< the notice: what happens, and what the user can do
    juce::String emptyMixer;     ///< the line under the title where the channels will be
    juce::String statusDevice;   ///< the status line's device
};

/** For the device `key` ("JACK|system"); `serverThere`: something listens
    on the server's socket (a server that is stopped or swamped). */
Texts waiting (const juce::String& key, bool serverThere);

/** The notice once the device has opened. */
Texts opened (const juce::String& key);
} // namespace cindral::devicewait
