#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class Channel;
class InsertSlot;

/** What the phone remote shows when one channel is opened: its settings,
    and each plug-in with its state and its controls. */
namespace remotedetail
{
/** The slot was switched off because its sandbox worker crashed or stopped
    answering: nothing can be asked of the plug-in until it is restarted. */
bool workerGone (const InsertSlot& slot);

/** "on", "off", "auto" (switched off after a fault) or "offline" (no plug-in loaded). */
juce::String statusOf (const InsertSlot& slot);

/** One plug-in: "slot", "name", "status", "note", "controls". Asks the
    plug-in for its controls (a sandboxed one through its worker) unless it
    is missing or its worker crashed or stopped answering. */
juce::var plugin (InsertSlot& slot, int index);

/** The channel: "i", "name", "colour", "fader", "mute", "stereo", "all",
    "plugins" (one entry per occupied slot, in slot order). Message thread:
    the chain's slot list is only read there. */
juce::var channel (Channel& channel, int index);
} // namespace remotedetail
} // namespace cindral
