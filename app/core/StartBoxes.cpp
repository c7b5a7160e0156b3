/*
 * Words start-up's findings as English text and keeps no state. The helpers in the unnamed
 * namespace each return a fragment, which the public functions join into sentences and paragraphs.
 * The two boxes' text and whatIsHeard meet only in the data: damagedAutosaveBox takes that
 * sentence ready-made in found.heard and never calls for it.
 */
#include "app/core/StartBoxes.h"

namespace cindral::shell
{
namespace
{
    juce::String quoted (const juce::String& s) { return "\"" + s + "\""; }

    juce::String outputsText (int left, int right)
    {
        if (left < 0 && right < 0)
            return "no output";
        // A missing side is negative, so the larger index is the one that exists: -1 and 3 give
        // "output 4", 2 and 2 give "output 3".
        if (left < 0 || right < 0 || left == right)
            return "output " + juce::String (juce::jmax (left, right) + 1);
        return "outputs " + juce::String (left + 1) + "-" + juce::String (right + 1);
    }

    /** "A", "A" and "B", or "A", "B" and "C": the files' names, quoted. */
    juce::String namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (quoted (f.getFileName()));
        // The third argument counts the names to join: of three, the first two get the comma and
        // the last follows "and". An empty list gives an empty string.
        return names.size() <= 1 ? names.joinIntoString ({})
                                 : names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
    }

    // Names the first file's folder for the whole list, so the files must share one; both callers
    // return early on an empty list.
    juce::String folderOf (const juce::Array<juce::File>& files)
    {
        return files.getFirst().getParentDirectory().getFullPathName();
    }

    juce::String keptText (const juce::Array<juce::File>& kept)
    {
        if (kept.isEmpty())
            return {};
        return juce::String ("\n\nThe damaged ") + (kept.size() == 1 ? "file was" : "files were") + " kept as " + namesOf (kept)
             + " in " + folderOf (kept) + ".";
    }

    juce::String notMovedText (const juce::Array<juce::File>& files)
    {
        if (files.isEmpty())
            return {};
        return "\n\n" + namesOf (files) + " in " + folderOf (files) + " couldn't be moved aside.";
    }

    const char* const heldBack = "Pondera didn't close normally last time, so third-party plugins are held back for safety.";
    const char* const howToStart = "Click SAFE MODE in the top bar when you're ready to start them.";
} // namespace

juce::String whatIsHeard (const HeardFacts& f)
{
    // Held outputs silence any routing, so this test must come before the ones that describe the
    // mix.
    if (f.outputsHeld)
        return "Every output is held silent for now.";
    if (f.channels == 0 || f.toMain == 0)
    {
        if (f.oneToOne)
            return "What you hear now: every input comes back on its own output, before its fader; nothing goes to Main.";
        return "What you hear now: nothing goes to Main L/R.";
    }

    juce::String s = "What you hear now: ";
    // With 8 channels this gives "all 8 inputs go" when all of them feed Main, or "3 of the 8
    // inputs go" when only some do.
    if (f.mixesInPondera)
        s << (f.toMain == 1 ? juce::String ("the input goes") : "all " + juce::String (f.toMain) + " inputs go");
    else
        s << f.toMain << " of the " << f.channels << " inputs go";
    s << " to Main L/R" << (f.unityFaders ? " at 0 dB" : "");
    if (f.mainMuted)
        return s + ", and Main is muted.";
    return s + ", and Main plays on " + outputsText (f.mainOutLeft, f.mainOutRight) + ".";
}

StartBox damagedAutosaveBox (const DamagedAutosave& found)
{
    // Both boxes end with this text. Each part brings its own blank line or is empty, so no gap is
    // left when there is nothing to name.
    const auto kept = keptText (found.keptAside) + notMovedText (found.notMoved);
    // A default Time is the mark for "none came back", so the restored box needs a real save time.
    if (found.olderRestored != juce::Time())
    {
        return { "Restored an earlier autosave",
                 "The newest autosaved session was damaged, so Pondera restored the one before it, saved "
                     + found.olderRestored.formatted ("%d %b %Y at %H:%M:%S") + ". Changes made after that are not in it."
                     + kept
                     + (found.safeMode ? juce::String ("\n\n") + heldBack + " " + howToStart : juce::String()) };
    }
    // Nothing came back, so nothing is held back: the room hears Pondera's
    // empty mix, and must be told how that plays before anyone speaks.
    const auto what = found.damaged > 1 ? juce::String ("Neither autosaved session is a Pondera session")
                                        : juce::String ("The autosaved session isn't a Pondera session");
    return { "Couldn't restore your session",
             what + ", so Pondera started with an empty mix."
                 + (found.heard.isNotEmpty() ? "\n\n" + found.heard : juce::String())
                 + kept };
}

StartBox recoveredSessionBox()
{
    // The String around howToStart is what lets + join it to the literal; two plain C strings
    // can't be added.
    return { "Recovered your session",
             "Pondera didn't close normally last time. Your channels and Halvo Audio plugins are back; "
             "third-party plugins are held back for safety.\n\n" + juce::String (howToStart) };
}
} // namespace cindral::shell
