#include "app/core/CommandLine.h"

#include "reading/Utf8.h"

#include <cstdlib>

namespace cindral::shell
{
namespace detail
{
    int leadingNumber (const juce::String& word)
    {
        // atoi's own range: a longer run of digits saturates instead of wrapping.
        const auto value = std::strtoll (word.toRawUTF8(), nullptr, 10);
        return (int) juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    }
} // namespace detail

juce::StringArray splitCommandLine (const juce::String& parameters)
{
    // A path from another system may hold bytes that are not UTF-8; JUCE's
    // token splitting and trimming assume well-formed text.
    juce::StringArray tokens;
    tokens.addTokens (reading::cleanText (parameters), " \n\r\t", "\"");
    return tokens;
}

namespace
{
    /** The word `offset` places after the first `option`, or empty. */
    juce::String wordAfter (const juce::StringArray& tokens, int optionIndex, int offset)
    {
        const auto index = optionIndex + offset;
        return juce::isPositiveAndBelow (index, tokens.size()) ? tokens[index] : juce::String();
    }
} // namespace

RunOptions parseRunOptions (const juce::StringArray& tokens)
{
    RunOptions options;

    if (const auto demo = tokens.indexOf ("--demo"); demo >= 0)
    {
        options.demo = true;
        const auto inputs = detail::leadingNumber (wordAfter (tokens, demo, 1));
        options.demoInputs = inputs >= 1 ? juce::jmin (inputs, 128) : 12;

        if (const auto outs = tokens.indexOf ("--outs"); outs >= 0)
        {
            const auto outputs = detail::leadingNumber (wordAfter (tokens, outs, 1));
            options.demoOutputs = outputs >= 3 ? juce::jmin (outputs, 128) : 2;
        }
    }

    options.setup = tokens.contains ("--setup");
    options.noWelcome = tokens.contains ("--no-welcome");

    if (const auto shot = tokens.indexOf ("--shot"); shot >= 0)
    {
        options.shot = true;
        options.shotPath = wordAfter (tokens, shot, 1).unquoted();
        const auto seconds = detail::leadingNumber (wordAfter (tokens, shot, 2));
        options.shotDelaySeconds = seconds >= 1 ? juce::jmin (seconds, 120) : 4;
    }

    if (const auto privacy = tokens.indexOf ("--privacy-screen"); privacy >= 0)
    {
        options.privacyScreen = true;
        options.privacyCard = wordAfter (tokens, privacy, 1);
    }

    return options;
}

juce::File shotFile (const RunOptions& options)
{
    if (options.shotPath.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (options.shotPath);
}
} // namespace cindral::shell
