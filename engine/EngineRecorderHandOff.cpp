// What the audio callback gives the multitrack recorder in each sub-block.

#include "engine/AudioEngine.h"

namespace cindral
{
void AudioEngine::handOffToRecorder (const float* const*, int, int, int) noexcept
{
}
} // namespace cindral
