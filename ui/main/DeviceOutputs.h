#pragma once

namespace cindral
{
class AudioEngine;

/** Questions about the device outputs the mix plays on. Message thread. */
namespace deviceoutputs
{
/** Whether anything would be heard on the device: a channel in use with a
    direct out, an aux bus in use or Main L/R with an output. */
bool anyInUse (const AudioEngine& engine);
} // namespace deviceoutputs
} // namespace cindral
