/*
 * Supplies the starting lists and works out which device outputs the planned mixes receive.
 * planBuses marks the main pair as taken in an Outputs table, then lets each mix claim from what
 * is left. The order of claiming decides who goes without when outputs run short, and it differs
 * from the order of the returned list. The table lasts for one call.
 */
#include "model/QuickSetup.h"

#include "engine/EngineIds.h"

#include <vector>

namespace cindral::setup
{
juce::Array<Template> getTemplates (int inputs)
{
    // Builds the text of the last template, one line per input; zero or negative inputs still give
    // "Input 1".
    juce::StringArray blank;
    for (int n = 1; n <= juce::jmax (1, inputs); ++n)
        blank.add ("Input " + juce::String (n));

    juce::Array<Template> templates;
    templates.add (Template { "Worship band", "Vocals, keys, band, drums and playback",
          "Lead Vox\nBV 1\nBV 2\nBV 3\nPastor\nKeys (stereo)\nBass\nE. Guitar\nA. Guitar\nKick\nSnare\n"
          "Overheads (stereo)\nPlayback (stereo)",
          2, 2, true });
    templates.add (Template { "Service & speech", "Pastor, lectern, handhelds, choir and playback",
          "Pastor\nLectern\nHandheld 1\nHandheld 2\nChoir (stereo)\nPlayback (stereo)",
          1, 0, true });
    templates.add (Template { "Small band", "A vocalist with a four-piece band",
          "Lead Vox\nBV\nKeys (stereo)\nBass\nGuitar\nDrums (stereo)",
          2, 1, false });
    templates.add (Template { "Blank", "One channel per input, named later", blank.joinIntoString ("\n"), 0, 0, false });
    return templates;
}

namespace
{
    /** The outputs of the device that a planned mix or the main pair has taken. */
    class Outputs
    {
    public:
        explicit Outputs (int count) : claimed ((size_t) juce::jmax (0, count), false) {}

        // Numbers outside the device are ignored, so the main pair can be claimed without checking
        // that its right output exists.
        void claim (int output)
        {
            if (output >= 0 && output < (int) claimed.size())
                claimed[(size_t) output] = true;
        }

        /** Claims the first free pair starting on an even output; false when none is left. */
        bool claimPair (int& left, int& right)
        {
            // With 5 outputs the pairs tried are 0-1 and 2-3; output 4 has no partner and is left
            // for a single.
            for (size_t first = 0; first + 1 < claimed.size(); first += 2)
            {
                if (! claimed[first] && ! claimed[first + 1])
                {
                    claimed[first] = claimed[first + 1] = true;
                    left = (int) first;
                    right = (int) first + 1;
                    return true;
                }
            }
            left = right = storedNumber (BusOutput::none);
            return false;
        }

        /** Claims the lowest free output, or gives none. */
        int claimSingle()
        {
            for (size_t output = 0; output < claimed.size(); ++output)
            {
                if (! claimed[output])
                {
                    claimed[output] = true;
                    return (int) output;
                }
            }
            return storedNumber (BusOutput::none);
        }

    private:
        std::vector<bool> claimed;
    };
} // namespace

juce::Array<BusPlan> planBuses (const Plan& plan, int numOutputs)
{
    Outputs outputs (numOutputs);
    outputs.claim (plan.mainOut);
    outputs.claim (plan.mainOut + 1);

    // In-ears need whole pairs, which single wedges would break up, so they
    // choose first; the list still reads wedges first, as the wizard shows it.
    juce::Array<BusPlan> inEars;
    for (int n = 1; n <= plan.inEars; ++n)
    {
        BusPlan mix { "In-ear " + juce::String (n), true, true };
        outputs.claimPair (mix.outLeft, mix.outRight);
        inEars.add (mix);
    }

    juce::Array<BusPlan> result;
    // With 8 outputs, the main pair on 0, two wedges and two in-ears, the in-ears already hold 2-3
    // and 4-5, so the wedges get 6 and 7 and a stream mix gets none.
    for (int n = 1; n <= plan.wedges; ++n)
        result.add ({ "Wedge " + juce::String (n), false, true, outputs.claimSingle(), storedNumber (BusOutput::none) });

    result.addArray (inEars);

    if (plan.streamMix)
    {
        BusPlan mix { "Livestream", true, false };
        outputs.claimPair (mix.outLeft, mix.outRight);
        result.add (mix);
    }

    // The cut falls on the end of the list: four wedges, four in-ears and a stream mix make nine,
    // and the stream mix is dropped.
    if (result.size() > numAuxBuses)
        result.removeRange (numAuxBuses, result.size() - numAuxBuses);
    return result;
}
} // namespace cindral::setup
