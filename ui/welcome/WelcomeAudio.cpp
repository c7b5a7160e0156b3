/*
 * Gathers the state of the current audio device and the owner's facts into one plain record, then
 * writes that record into the start page's boxes. describeAudio builds the record without touching
 * the page, and showAudio fills the boxes from it without asking the device again. Keys and labels
 * stay parallel by index, so a position in the device box leads back to its key.
 */
#include "ui/welcome/WelcomeAudio.h"

#include <cmath>

namespace cindral::welcome
{
juce::StringArray deviceLabels (const juce::StringArray& keys)
{
    auto nameOf = [] (const juce::String& key) { return key.fromFirstOccurrenceOf ("|", false, false); };
    juce::StringArray labels;
    for (const auto& key : keys)
    {
        // The count includes the key itself, so 1 means a unique name. "A|Mic" and "B|Mic" both
        // count 2 and become "Mic (A)" and "Mic (B)".
        int sameName = 0;
        for (const auto& other : keys)
            sameName += nameOf (other) == nameOf (key) ? 1 : 0;
        labels.add (sameName > 1 ? nameOf (key) + " (" + key.upToFirstOccurrenceOf ("|", false, false) + ")" : nameOf (key));
    }
    return labels;
}

// 44100 leaves a remainder of 100 and gives "44.1 kHz"; 48000.3 leaves only 0.3, under the half
// hertz limit, and gives "48 kHz".
juce::String rateText (double rate)
{
    // juce::String (x, 0) means "as many places as it takes", not none.
    const bool fraction = std::abs (std::fmod (rate, 1000.0)) >= 0.5;
    const auto kHz = rate / 1000.0;
    return (fraction ? juce::String (kHz, 1) : juce::String (juce::roundToInt (kHz))) + " kHz";
}

WelcomeView::Audio describeAudio (juce::AudioDeviceManager& devices, const AudioFacts& facts)
{
    WelcomeView::Audio audio;
    for (const auto& key : facts.keys)
        audio.keys.addIfNotAlreadyThere (key);
    audio.labels = deviceLabels (audio.keys);
    audio.inputs = facts.inputs;
    audio.outputs = facts.outputs;

    int samples = facts.compensationSamples;
    auto* device = devices.getCurrentAudioDevice();
    if (device != nullptr)
    {
        // Must have the same form as the owner's keys, because showAudio finds the selected item
        // by comparing whole strings.
        audio.current = device->getTypeName() + "|" + device->getName();
        audio.rates = device->getAvailableSampleRates();
        audio.rate = device->getCurrentSampleRate();
        audio.buffers = device->getAvailableBufferSizes();
        audio.buffer = device->getCurrentBufferSizeSamples();
        samples += device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();
    }
    // 480 samples at 48000 give 10 ms. A rate of zero gives 0 instead of a division by zero.
    audio.latencyMs = facts.engineRate > 0.0 ? samples * 1000.0 / facts.engineRate : 0.0;

    // The first match wins. With devices to choose from but none open, the sentence stays empty
    // and the device box asks for a choice.
    if (device == nullptr)
        audio.problem = audio.keys.isEmpty() ? "no audio device found" : "";
    else if (! device->isOpen() || ! device->isPlaying())
        audio.problem = "the device isn't running";
    else if (audio.inputs == 0)
        audio.problem = "the device has no inputs";
    return audio;
}

void showAudio (WelcomeView& page, const WelcomeView::Audio& audio)
{
    // Restoring the earlier value, not false, keeps the flag set for a caller that had already set
    // it.
    const bool was = page.updatingAudio;
    page.updatingAudio = true;
    page.audio = audio;

    page.deviceBox.clear (juce::dontSendNotification);
    for (int i = 0; i < audio.labels.size(); ++i)
        page.deviceBox.addItem (audio.labels[i], i + 1);
    page.deviceBox.setSelectedItemIndex (audio.current.isEmpty() ? -1 : audio.keys.indexOf (audio.current), juce::dontSendNotification);
    if (audio.current.isEmpty() && page.deviceBox.getTextWhenNothingSelected() != "Choose an audio device")
    {
        page.deviceBox.setTextWhenNothingSelected ("Choose an audio device");
        page.deviceBox.repaint();
    }

    page.rateBox.clear (juce::dontSendNotification);
    // Rates are doubles, so the first one within 1 Hz counts as current; -1 selects nothing.
    int rateItem = -1;
    for (int i = 0; i < audio.rates.size(); ++i)
    {
        page.rateBox.addItem (rateText (audio.rates[i]), i + 1);
        if (rateItem < 0 && std::abs (audio.rates[i] - audio.rate) <= 1.0)
            rateItem = i;
    }
    page.rateBox.setSelectedItemIndex (rateItem, juce::dontSendNotification);

    page.bufferBox.clear (juce::dontSendNotification);
    for (int i = 0; i < audio.buffers.size(); ++i)
        page.bufferBox.addItem (juce::String (audio.buffers[i]), i + 1);
    page.bufferBox.setSelectedItemIndex (audio.buffers.indexOf (audio.buffer), juce::dontSendNotification);

    page.rateBox.setEnabled (! audio.rates.isEmpty());
    page.bufferBox.setEnabled (! audio.buffers.isEmpty());

    page.updatingAudio = was;
    page.repaint();
}
} // namespace cindral::welcome
