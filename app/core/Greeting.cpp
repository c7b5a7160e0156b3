#include "app/core/Greeting.h"

namespace cindral::shell
{
juce::String greetingName (const juce::String& userNameSetting, const juce::String& fullName,
                           const juce::String& loginName)
{
    if (const auto typed = userNameSetting.trim(); typed.isNotEmpty())
        return typed;

    const auto word = fullName.trim().upToFirstOccurrenceOf (" ", false, false).trim();
    if (word.isEmpty())
        return {};
    static const juce::StringArray generic { "apple", "admin", "administrator", "user", "owner", "mac", "pc", "root", "guest" };
    // The C library's letter test follows the process locale, which may know
    // only ASCII: any character beyond it counts as a letter, so that "Émile"
    // is greeted whatever the locale.
    const auto first = word[0];
    const bool letter = first > 127 || juce::CharacterFunctions::isLetter (first);
    if (generic.contains (word.toLowerCase()) || word.equalsIgnoreCase (loginName.trim()) || ! letter)
        return {};
    return word;
}

juce::StringArray recentForStartPage (const juce::String& recentSetting, const juce::File& current)
{
    juce::StringArray shown;
    for (const auto& line : juce::StringArray::fromLines (recentSetting))
    {
        if (shown.size() == 4)
            break;
        if (line.isEmpty() || ! juce::File::isAbsolutePath (line) || shown.contains (line))
            continue;
        const juce::File file (line);
        if (file.existsAsFile() && file != current)
            shown.add (line);
    }
    return shown;
}
} // namespace cindral::shell
