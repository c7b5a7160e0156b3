// Starting a take: which tracks the main window's REC asks for.

#include "engine/AudioEngine.h"

namespace cindral
{
// Chooses the tracks of a take and starts the recorder on them. startRecording builds the list
// from the desk and passes it to startRecordingOf, which also accepts a ready-made list and
// refuses unless the callback is registered on a playing device. The main mix is in every list
// built here; multitrack adds the armed channels.
bool AudioEngine::isAttachedToRunningDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return callbackRegistered && device != nullptr && device->isPlaying();
}

std::vector<Recording::Source> AudioEngine::recordSources (bool multitrack) const
{
    RecordSourceList tracks (numInputs.load());
    tracks.addMainMix();
    if (multitrack)
    {
        const int count = activeChannelCount.load();
        for (int i = 0; i < count; ++i)
        {
            const auto& channel = *channels[(size_t) i];
            // A right half is recorded within its left channel's stereo track, so its own armed
            // flag is ignored.
            if (channel.pairedRight.load() || ! channel.armed.load() || channel.noInput.load())
                continue;
            const int input = channel.input.load();
            // A negative input means the channel's own index: channel index 4 with input -1
            // records device input index 4, and its track name is built with number 5.
            tracks.addChannel (input >= 0 ? input : i, channel.stereo.load(),
                               RecordSourceList::channelTrackName (channel.name.toStdString(), i + 1));
        }
    }

    return tracks.sources();
}

bool AudioEngine::startRecording (const juce::File& folder, bool multitrack, const juce::String& takeName, juce::String& error)
{
    return startRecordingOf (folder, recordSources (multitrack), takeName, error);
}

bool AudioEngine::startRecordingOf (const juce::File& folder, const std::vector<Recording::Source>& sources,
                                    const juce::String& takeName, juce::String& error)
{
    if (! isAttachedToRunningDevice())
    {
        error = "No audio interface is running.";
        return false;
    }

    std::string reason;
    if (! recording.start (folder.getFullPathName().toStdString(), sampleRate.load(), takeName.toStdString(),
                           sources, reason))
    {
        error = juce::String (reason);
        return false;
    }
    return true;
}
} // namespace cindral
