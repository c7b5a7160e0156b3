#include "ui/welcome/WelcomeAudio.h"

#include <cmath>

namespace cindral::welcome
{
WelcomeView::Audio describeAudio (juce::AudioDeviceManager& devices, int extraLatencySamples)
{
    WelcomeView::Audio audio;
    juce::StringArray types, names;
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        for (const auto& name : type->getDeviceNames (false))
        {
            const auto key = type->getTypeName() + "|" + name;
            if (audio.keys.contains (key))
                continue;
            audio.keys.add (key);
            types.add (type->getTypeName());
            names.add (name);
        }
    }
    for (int i = 0; i < names.size(); ++i)
    {
        int sameName = 0;
        for (const auto& other : names)
            sameName += other == names[i] ? 1 : 0;
        audio.labels.add (sameName > 1 ? names[i] + " (" + types[i] + ")" : names[i]);
    }

    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
    {
        audio.problem = "no audio device found";
        return audio;
    }
    audio.current = device->getTypeName() + "|" + device->getName();
    audio.rates = device->getAvailableSampleRates();
    audio.rate = device->getCurrentSampleRate();
    audio.buffers = device->getAvailableBufferSizes();
    audio.buffer = device->getCurrentBufferSizeSamples();
    audio.inputs = juce::jmin (128, device->getActiveInputChannels().countNumberOfSetBits());
    audio.outputs = juce::jmin (128, device->getActiveOutputChannels().countNumberOfSetBits());
    const int samples = device->getInputLatencyInSamples() + device->getOutputLatencyInSamples() + extraLatencySamples;
    audio.latencyMs = audio.rate > 0.0 ? samples * 1000.0 / audio.rate : 0.0;
    if (! device->isPlaying())
        audio.problem = "the device isn't running";
    else if (audio.inputs == 0)
        audio.problem = "the device has no inputs";
    return audio;
}

void showAudio (WelcomeView& page, const WelcomeView::Audio& audio)
{
    const bool was = page.updatingAudio;
    page.updatingAudio = true;
    page.audio = audio;

    page.deviceBox.clear (juce::dontSendNotification);
    page.deviceBox.setTextWhenNothingSelected ("Choose an audio device");
    for (int i = 0; i < audio.labels.size(); ++i)
        page.deviceBox.addItem (audio.labels[i], i + 1);
    page.deviceBox.setSelectedItemIndex (audio.keys.indexOf (audio.current), juce::sendNotificationSync);

    page.rateBox.clear (juce::dontSendNotification);
    for (int i = 0; i < audio.rates.size(); ++i)
        page.rateBox.addItem (juce::String (audio.rates[i] / 1000.0, audio.rates[i] == std::floor (audio.rates[i] / 1000.0) * 1000.0 ? 0 : 1) + " kHz", i + 1);
    page.rateBox.setSelectedItemIndex (audio.rates.indexOf (audio.rate), juce::sendNotificationSync);

    page.bufferBox.clear (juce::dontSendNotification);
    for (int i = 0; i < audio.buffers.size(); ++i)
        page.bufferBox.addItem (juce::String (audio.buffers[i]), i + 1);
    page.bufferBox.setSelectedItemIndex (audio.buffers.indexOf (audio.buffer), juce::sendNotificationSync);

    page.updatingAudio = was;
    page.repaint();
}
} // namespace cindral::welcome
