#pragma once

#include <juce_core/juce_core.h>

/** The few command-line options that serve demonstrations, pictures for the
    manual and troubleshooting. None of them is stored. */
namespace cindral::shell
{
/** The parameters split into words: blanks, tabs and line ends separate,
    text inside double quotes stays one word with its quotes, and two
    separators in a row give an empty word. */
juce::StringArray splitCommandLine (const juce::String& parameters);

/** What the options ask for. Where an option appears twice, the first counts. */
struct RunOptions
{
    bool demo = false;               ///< run without an audio device
    int demoInputs = 12;             ///< 1..128
    int demoOutputs = 2;             ///< 3..128, else 2
    bool setup = false;              ///< open the quick setup
    bool noWelcome = false;          ///< no start page at start
    bool shot = false;               ///< write a picture of the main window, then quit
    juce::String shotPath;           ///< the file as given, quotes removed; empty: none
    int shotDelaySeconds = 4;        ///< 1..120
    bool privacyScreen = false;
    juce::String privacyCard;        ///< the word after the option, as given
};

RunOptions parseRunOptions (const juce::StringArray& tokens);

/** The picture's file: a path that is not absolute is taken from the working folder. */
juce::File shotFile (const RunOptions& options);

namespace detail
{
    /** The C library's atoi of a word: leading digits, 0 when there are none. */
    int leadingNumber (const juce::String& word);
}
} // namespace cindral::shell
