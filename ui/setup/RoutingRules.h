#pragma once

#include "model/OutputMap.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cindral
{
class AudioEngine;
}

/** What the routing overview shows and offers, as functions of the engine:
    the layout signature that decides a rebuild, each chip's text, and the
    sources one output's menu offers. Message thread. */
namespace cindral::routing
{
/** One chip's look. */
struct ChipText
{
    juce::String text;
    bool warn = false;
    bool dim = false;
    bool operator== (const ChipText& o) const { return text == o.text && warn == o.warn && dim == o.dim; }
};

/** One character per channel record in use ("a" right half of a pair, "-"
    otherwise), "|", the output count shown. */
juce::String signature (const AudioEngine& engine);

/** Device outputs, or 16 when the device has none. */
int outputsShown (const AudioEngine& engine);

/** Channel records in use that are channels of their own. */
std::vector<int> channelRows (const AudioEngine& engine);

ChipText inputChip (const AudioEngine& engine, int channel);
ChipText outputChip (const AudioEngine& engine, int channel);
ChipText carryChip (AudioEngine& engine, int output);

/** What output `q` may carry, in menu order. */
std::vector<outputs::Source> candidates (const AudioEngine& engine, int q);

/** A candidate's menu text, with where it is now when another output carries it. */
juce::String itemText (AudioEngine& engine, int q, const outputs::Source& source);

/** Whether output `q` carries the source now ("nothing" when it carries none). */
bool carries (AudioEngine& engine, int q, const outputs::Source& source);

/** Carries out a menu result against the candidates it was built from; a
    result that is no item, or an output that the device no longer has, does
    nothing. True when something was assigned. */
bool applyChoice (AudioEngine& engine, int q, const std::vector<outputs::Source>& offered, int result);
} // namespace cindral::routing
