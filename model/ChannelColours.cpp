/*
 * Holds the fixed colour table and works out a channel's colour from the words in its name. The
 * name is broken into upper-case words, these are looked up in an ordered list of keyword rules,
 * and the matching rule's hint is then looked up in the table to find the colour. The hint text is
 * the only link between rules and table, so renaming a hint in one place means renaming it in the
 * other.
 */
#include "model/ChannelColours.h"

namespace cindral::colours
{
const std::vector<Named>& palette()
{
    // A function-local static: built once even when a paint and a menu ask
    // at the same moment from different threads.
    static const std::vector<Named> entries {
        { "Red",    "Vocals",          juce::Colour (0xffe5676bu) },
        { "Pink",   "Speech",          juce::Colour (0xffe77fb6u) },
        { "Orange", "Drums",           juce::Colour (0xffeb9150u) },
        { "Yellow", "Bass",            juce::Colour (0xffe8c95au) },
        { "Lime",   "Strings & horns", juce::Colour (0xffb3d65fu) },
        { "Green",  "Guitars",         juce::Colour (0xff6cc78au) },
        { "Teal",   "FX returns",      juce::Colour (0xff4fc1b5u) },
        { "Blue",   "Keys",            juce::Colour (0xff6fa3ecu) },
        { "Indigo", {},                juce::Colour (0xff8a8cf0u) },
        { "Violet", "Playback",        juce::Colour (0xffb38ae6u) },
        { "Brass",  {},                juce::Colour (0xffd4b072u) },
        { "Grey",   "Talkback",        juce::Colour (0xff9aa0aau) },
    };
    return entries;
}
} // namespace cindral::colours

namespace cindral::colours
{
namespace
{
    /** One keyword rule: the palette hint it stands for and its words. */
    struct Rule
    {
        // Must equal a palette hint character for character: when no entry has it, a matching word
        // yields no colour and the search moves on. Indigo and Brass carry no hint, so no rule
        // leads to them.
        const char* hint;
        std::initializer_list<const char*> words;
    };

    // Tried in this order, so that the more telling word wins: a "Lead Gtr"
    // is a guitar, a "Bass Vox" a singer, an "FX Vox" an effects return.
    const Rule rules[] {
        { "Talkback",        { "TALKBACK", "TB", "COMMS", "TALK" } },
        { "FX returns",      { "FX", "REVERB", "VERB", "DELAY", "DLY", "RVB", "EFX" } },
        { "Playback",        { "LOOP", "LOOPS", "STEM", "STEMS", "TRACK", "TRACKS", "TRK", "CLICK", "PLAYBACK", "PB",
                               "MD", "DAW", "SPOTIFY", "VIDEO", "COMPUTER", "LAPTOP", "PC", "MAC", "WALKIN", "WALK" } },
        { "Speech",          { "PASTOR", "LAV", "LAPEL", "PULPIT", "HOST", "MC", "SPEECH", "ANNOUNCE", "PREACHER",
                               "PODIUM", "HEADSET", "SPEAKER", "BISHOP", "REV" } },
        { "Guitars",         { "GTR", "GTRS", "GUITAR", "GUITARS", "AG", "EG", "ACOUSTIC", "ELEC", "LEADGTR", "RHYTHM" } },
        { "Vocals",          { "VOX", "VOC", "VOCAL", "VOCALS", "LV", "LEAD", "BGV", "BGVS", "BV", "BVS", "CHOIR",
                               "SINGER", "WL", "WORSHIP", "HARMONY", "ALTO", "SOPRANO", "TENOR" } },
        { "Drums",           { "KICK", "KIK", "KD", "BD", "SNARE", "SNR", "SN", "TOM", "TOMS", "FLOOR", "FT", "HH",
                               "HAT", "HIHAT", "HATS", "OVHD", "OH", "OVERHEAD", "OVERHEADS", "RIDE", "CRASH",
                               "CYMBAL", "DRUM", "DRUMS", "PERC", "CONGA", "CONGAS", "CAJON", "SHAKER", "DJEMBE",
                               "BONGO", "TALKING", "TIMBALES" } },
        { "Bass",            { "BASS", "SUB" } },
        { "Keys",            { "KEYS", "KEY", "KB", "PIANO", "PNO", "ORGAN", "HAMMOND", "SYNTH", "RHODES", "WURLI",
                               "NORD", "PAD", "PADS" } },
        { "Strings & horns", { "STRINGS", "STR", "VIOLIN", "VIOLA", "CELLO", "SAX", "TRUMPET", "TPT", "TROMBONE",
                               "HORN", "HORNS", "BRASS", "FLUTE" } },
    };

    // False for an empty word, which containsOnly alone would accept.
    bool allDigits (const juce::String& word)
    {
        return word.isNotEmpty() && word.containsOnly ("0123456789");
    }
} // namespace

juce::StringArray nameWords (const juce::String& name)
{
    auto text = name.toUpperCase();
    juce::String spaced;
    // Separators become spaces so that one split handles them all. Where juce_wchar is wchar_t,
    // the cast keeps the conditional from turning into an int, which += would append as a decimal
    // number.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        spaced += juce::CharacterFunctions::isLetterOrDigit (*p) ? *p : (juce::juce_wchar) ' ';

    juce::StringArray words;
    words.addTokens (spaced, " ", {});
    words.removeEmptyStrings();
    // "Gtr12 L2 7" ends as GTR, L and 7. Leaving pure numbers alone also means that no word is
    // trimmed down to nothing.
    for (auto& word : words)
        if (word.length() >= 2 && ! allDigits (word))
            word = word.trimCharactersAtEnd ("0123456789");
    return words;
}

std::optional<juce::Colour> colourForName (const juce::String& name)
{
    const auto words = nameWords (name);
    // The order of the rules decides, not the order of the words: "Sub Kick" is orange because
    // Drums comes before Bass. Words must match whole, so "Talking Drum" gets past TALK in the
    // first rule and lands in Drums. A new keyword must be upper case and end in a letter, or
    // nameWords will not produce it.
    for (const auto& rule : rules)
        for (const char* keyword : rule.words)
            if (words.contains (keyword))
                for (const auto& entry : palette())
                    if (entry.hint == rule.hint)
                        return entry.colour;
    return std::nullopt;
}
} // namespace cindral::colours
