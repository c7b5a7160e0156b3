/*
 * Finds the control that sets a delay's time or tempo from its name and shown text, and names note
 * lengths. `chooseDelayControl` scores each control with `scoreDelayControl` and keeps the best
 * one. `noteIndex` and `noteText` look a length in beats up in the one table that `noteValues`
 * holds.
 */
#include "ui/userkeys/DelayControl.h"

#include <cmath>

namespace cindral::userkeys
{
namespace
{
bool containsAny (const juce::String& s, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (s.contains (w))
            return true;
    return false;
}
} // namespace

DelayScore scoreDelayControl (const controls::Control& control)
{
    if (control.steps == 2)
        return {};  // an on/off switch

    // The search words are all lower case, so both strings must be too.
    const auto name = control.name.toLowerCase();
    const auto text = control.text.toLowerCase();

    DelayScore s;
    if (containsAny (name, { "bpm", "tempo" }))
        s.tempo = true;
    else if (! containsAny (name, { "time", "delay" }))
        return {};

    // "Feedback Time" or "Delay Mix" name something else that only looks like a delay.
    if (containsAny (name, { "feedback", "mix", "level", "gain", "width" }))
        return { 0, s.tempo };

    // A unit in the text adds a point: "Delay Time" showing "350 ms" scores 5, and 4 with a bare
    // number. "Tempo" showing "120 BPM" scores 6 and so wins over any time control.
    if (s.tempo)
        s.score = text.contains ("bpm") ? 6 : 5;
    else
        s.score = (text.contains ("ms") || text.endsWith (" s") || text.endsWith ("sec")) ? 5 : 4;

    // A text such as "1/8" shows a note value: a synced control, not a time.
    if (text.contains ("/") && ! text.contains ("ms"))
        s.score = 0;
    return s;
}

DelayChoice chooseDelayControl (const std::vector<controls::Control>& list)
{
    DelayChoice choice;
    int best = 0;
    for (const auto& c : list)
    {
        const auto s = scoreDelayControl (c);
        // With `best` starting at 0, the strict comparison rejects a score of 0 and keeps the
        // earlier of two equals.
        if (s.score > best)
        {
            best = s.score;
            choice = { true, c.index, c.name, ! s.tempo };
        }
    }
    return choice;
}

const std::vector<NoteValue>& noteValues()
{
    // A beat is a quarter note. A dotted note lasts 1.5 times its plain value and a triplet two
    // thirds of it, so "Dotted 1/8" is 0.75.
    static const std::vector<NoteValue> values {
        { 2.0, "1/2" }, { 1.5, "Dotted 1/4" }, { 1.0, "1/4" }, { 2.0 / 3.0, "1/4 triplet" },
        { 0.75, "Dotted 1/8" }, { 0.5, "1/8" }, { 1.0 / 3.0, "1/8 triplet" }, { 0.375, "Dotted 1/16" },
        { 0.25, "1/16" },
    };
    return values;
}

int noteIndex (double beats)
{
    const auto& values = noteValues();
    // Thirds have no exact binary value, hence the tolerance: 0.667 finds "1/4 triplet", 0.66 does
    // not. The entries lie much further apart, so no more than one can match.
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs (values[i].beats - beats) < 0.001)
            return (int) i;
    return -1;
}

juce::String noteText (double beats)
{
    const int i = noteIndex (beats);
    return i >= 0 ? juce::String (noteValues()[(size_t) i].label) : juce::String (beats, 2) + " beats";
}
} // namespace cindral::userkeys
