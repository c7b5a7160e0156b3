#pragma once

#include "ui/WelcomeView.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace cindral::welcome
{
/** The start page's sound card record for what `devices` has now: every
    device of every type once, the open device's rates and buffer sizes, and
    the round trip (input + output latency + `extraLatencySamples`) in ms.
    Scans each device type for its devices. */
WelcomeView::Audio describeAudio (juce::AudioDeviceManager& devices, int extraLatencySamples = 0);

/** Writes `audio` into the page and refills its three boxes with the page's
    `updatingAudio` set, so that no box handler reports the refill; the
    current entries are selected. */
void showAudio (WelcomeView& page, const WelcomeView::Audio& audio);
} // namespace cindral::welcome
