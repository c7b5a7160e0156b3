#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** The remote's web page: one self-contained document, stored as its head,
    its body markup and its script, joined in that order. */
juce::String remotePageText();
} // namespace cindral
