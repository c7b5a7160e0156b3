#pragma once

#include "ui/WelcomeView.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace cindral::welcome
{
/** What the audio block shows besides the current device itself, as its
    owner knows it. */
struct AudioFacts
{
    juce::StringArray keys;          ///< every input device: type + "|" + name
    int inputs = 0, outputs = 0;     ///< the channel counts the owner works with
    int compensationSamples = 0;     ///< the mix's latency compensation; 0 when off
    double engineRate = 0.0;         ///< the rate the mix runs at
};

/** One label per key: the device name, followed by " (" + type + ")" when
    another key carries the same device name. */
juce::StringArray deviceLabels (const juce::StringArray& keys);

/** A sample rate as the box shows it: "48 kHz", "44.1 kHz". */
juce::String rateText (double rate);

/** The start page's sound card record: the keys (each once) with their labels,
    the current device's key, rates and buffer sizes, the counts, the round
    trip in ms (compensation plus the device's input and output latency at
    the engine's rate) and a state sentence. */
WelcomeView::Audio describeAudio (juce::AudioDeviceManager& devices, const AudioFacts& facts);

/** Writes `audio` into the page and refills its three boxes with the page's
    `updatingAudio` set and without notifications, so that no box handler
    reports the refill; the current entries are selected. */
void showAudio (WelcomeView& page, const WelcomeView::Audio& audio);
} // namespace cindral::welcome
