#include "app/core/Settings.h"

#include "platform/Folders.h"
#include "reading/Reading.h"

#include <vector>

namespace cindral::shell
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Pondera";
    options.filenameSuffix = ".settings";
    options.folderName = "Halvo Audio/Pondera";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile::Options formerSettingsOptions()
{
    auto options = settingsOptions();
    options.applicationName = "Cindral";
    options.folderName = "Tamsel Audio/Cindral";
    return options;
}

juce::File settingsFileFor (const juce::PropertiesFile::Options& options)
{
    return platform::applicationSupportFolder()
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + options.filenameSuffix);
}

std::vector<MigrationCopy> planMigration (const juce::File& newSettings, const juce::File& formerSettings)
{
    std::vector<MigrationCopy> copies;
    if (newSettings.existsAsFile() || ! formerSettings.existsAsFile())
        return copies;

    const auto newFolder = newSettings.getParentDirectory();
    copies.push_back ({ formerSettings, newSettings });

    auto sessions = formerSettings.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.cindral");
    sessions.sort();
    for (const auto& session : sessions)
    {
        const auto target = newFolder.getChildFile (session.getFileNameWithoutExtension() + ".pondera");
        if (! target.exists())
            copies.push_back ({ session, target });
    }
    return copies;
}

int runMigration (const std::vector<MigrationCopy>& copies)
{
    int made = 0;
    for (const auto& copy : copies)
    {
        if (! copy.to.getParentDirectory().createDirectory().wasOk())
            continue;
        if (copy.from.copyFileTo (copy.to))
            ++made;
    }
    return made;
}

namespace
{
    /** JUCE's reader turns a value's markup back into text with its
        single-line writer, which crashes (strlen of its missing line break)
        on an element with long attributes that follows text in the same
        parent. JUCE never writes text beside elements in a value, unless
        given such markup to save (safeSettingValue refuses it). */
    bool hasTextBeforeAnElement (const juce::XmlElement& root)
    {
        std::vector<const juce::XmlElement*> pending { &root };
        while (! pending.empty())
        {
            const auto* element = pending.back();
            pending.pop_back();
            bool text = false;
            for (const auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            {
                if (child->isTextElement())
                    text = true;
                else if (text)
                    return true;
                else
                    pending.push_back (child);
            }
        }
        return false;
    }
} // namespace

bool settingsFileReadable (const juce::File& file)
{
    if (! file.exists())
        return true;

    // A single value that JUCE's writer could not parse safely costs only
    // that value (dropped after loading, before any save), never the file:
    // JUCE's reader takes values as text and never parses them.
    const auto xml = reading::xmlFromFile (file, reading::limits::settings);
    if (xml.element == nullptr || ! xml.element->hasTagName ("PROPERTIES"))
        return false;
    for (const auto* value = xml.element->getFirstChildElement(); value != nullptr; value = value->getNextElement())
        for (const auto* markup = value->getFirstChildElement(); markup != nullptr; markup = markup->getNextElement())
            if (hasTextBeforeAnElement (*markup))
                return false;
    return true;
}

bool safeSettingValue (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return true;
    // JUCE saves markup as elements: text beside them would not read again.
    const auto xml = reading::xmlFromText (value, reading::limits::settings);
    return xml.element != nullptr && ! hasTextBeforeAnElement (*xml.element);
}

juce::StringArray GuardedPropertiesFile::dropUnsafeValues()
{
    juce::StringArray dropped;
    const juce::ScopedLock sl (getLock());
    auto& all = getAllProperties();
    for (int i = all.size(); --i >= 0;)
    {
        const auto key = all.getAllKeys()[i];
        const auto value = all.getAllValues()[i];
        // Only what changed since the last look is scanned: the plug-in list
        // is large and the settings change at every click.
        if (checked.containsKey (key) && checked[key] == value)
            continue;
        if (safeSettingValue (value))
        {
            checked.set (key, value);
            continue;
        }
        all.remove (i);
        checked.remove (juce::StringRef (key));
        dropped.add (key);
    }
    return dropped;
}

void GuardedPropertiesFile::propertyChanged()
{
    for (const auto& key : dropUnsafeValues())
        juce::Logger::writeToLog ("The setting \"" + key + "\" held text that isn't safe to store; it was dropped.");
    juce::PropertiesFile::propertyChanged();
}

juce::File moveUnreadableSettingsAside (const juce::File& settings, juce::Time now)
{
    const auto name = settings.getFileNameWithoutExtension() + " unreadable " + now.formatted ("%Y-%m-%d %H-%M-%S");
    const auto target = settings.getParentDirectory().getNonexistentChildFile (name, settings.getFileExtension(), false);
    return settings.moveFileTo (target) ? target : juce::File();
}

UserSettings::UserSettings (const juce::PropertiesFile::Options& options, const juce::PropertiesFile::Options& former)
{
    const auto file = settingsFileFor (options);
    path = file;
    migratedFiles = runMigration (planMigration (file, settingsFileFor (former)));

    if (! settingsFileReadable (file))
    {
        unreadable = true;
        keptAs = moveUnreadableSettingsAside (file, juce::Time::getCurrentTime());
        if (keptAs == juce::File())
        {
            // Not even moved: it must neither reach JUCE's reader nor be
            // overwritten, so this run keeps its settings in memory only.
            auto inMemory = options;
            inMemory.doNotSave = true;
            settings = std::make_unique<GuardedPropertiesFile> (juce::File(), inMemory);
            return;
        }
    }
    settings = std::make_unique<GuardedPropertiesFile> (file, options);
    settings->dropUnsafeValues();
}
} // namespace cindral::shell
