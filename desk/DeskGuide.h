#pragma once

#include "desk/DeskRecognition.h"

#include <vector>

/** Written set-up guides for putting Pondera between a desk and its own sound. */
namespace cindral::deskguide
{
struct Step
{
    juce::String title;
    juce::String text;
};

struct Guide
{
    juce::String key;      ///< "general", "SoundGrid", "Dante", "X32", "M32", "WING", "SQ", "A&H card", "A&H"
    juce::String title;
    juce::String intro;
    std::vector<Step> steps;
    juce::String fallback; ///< how to get every channel back on the desk's own sound without the computer
};

/** The text of the step "Check one channel end to end", the same in every guide. */
const juce::String& checkStep();

/** The guide for a recognised desk; every desk gets one. */
Guide guideFor (const autoroute::Desk& desk);
} // namespace cindral::deskguide
