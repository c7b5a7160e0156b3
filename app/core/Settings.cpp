#include "app/core/Settings.h"

#include "platform/Folders.h"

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

UserSettings::UserSettings (const juce::PropertiesFile::Options& options, const juce::PropertiesFile::Options& former)
{
    const auto file = settingsFileFor (options);
    migratedFiles = runMigration (planMigration (file, settingsFileFor (former)));
    settings = std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace cindral::shell
