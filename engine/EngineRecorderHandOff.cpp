// What the audio callback gives the multitrack recorder in each sub-block.

#include "engine/AudioEngine.h"

namespace cindral
{
void AudioEngine::handOffToRecorder (const float* const* inputs, int numInputs, int offset, int n) noexcept
{
    if (! recording.wantsAudio())  // a take runs, or its sources are metered while armed
        return;

    // The raw device inputs (before trim and plug-ins) and the finished main mix.
    std::array<const float*, halvo::Recorder::sourceSlots> sources {};
    for (int i = 0; i < maxDeviceChannels; ++i)
        sources[(size_t) i] = inputs != nullptr && i < numInputs && inputs[i] != nullptr ? inputs[i] + offset : nullptr;

    const int main = recording.mainMixSlot;
    if (main >= 0 && main + 1 < halvo::Recorder::sourceSlots)
    {
        sources[(size_t) main] = mainBus.buffer.getReadPointer (0);
        sources[(size_t) main + 1] = mainBus.buffer.getReadPointer (1);
    }

    // Meters, then the take. Never waits: a full ring becomes a gap that the
    // recorder fills later.
    recording.pushAudio (sources.data(), n);
}
} // namespace cindral
