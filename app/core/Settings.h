#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/** Where the user settings live, and the one-time copy from the product's
    former name. */
namespace cindral::shell
{
/** The storage options of the user settings file: "Pondera" + ".settings"
    in "Halvo Audio/Pondera", XML, saved 3 s after a change. */
juce::PropertiesFile::Options settingsOptions();

/** The same options under the former product's name ("Cindral" in
    "Tamsel Audio/Cindral"). */
juce::PropertiesFile::Options formerSettingsOptions();

/** The settings file options name. JUCE's own default on Linux puts the
    folder straight into the home folder; the settings belong with every other
    per-user file in the application data folder (~/.config), so the folder
    name is taken from there. */
juce::File settingsFileFor (const juce::PropertiesFile::Options& options);

/** One copy the migration makes. */
struct MigrationCopy
{
    juce::File from;
    juce::File to;
};

/** The copies that bring the former product's settings and sessions over:
    none once the new settings file exists or when there is no former settings
    file; otherwise the settings file and every "*.cindral" file directly in
    the former folder, renamed to ".pondera". A copy whose target already
    exists is left out: a user who deleted the settings to reset them must not
    get an old session over a newer one of the same name. */
std::vector<MigrationCopy> planMigration (const juce::File& newSettings, const juce::File& formerSettings);

/** Makes the copies; failures are skipped. Returns how many were made. */
int runMigration (const std::vector<MigrationCopy>& copies);

/** The user settings file of the application: the options it was opened
    with and the open file. Message thread. */
class UserSettings
{
public:
    /** Migrates (when the new file does not exist yet) and opens the file. A
        file that cannot be read starts empty. */
    UserSettings (const juce::PropertiesFile::Options& options, const juce::PropertiesFile::Options& former);

    juce::PropertiesFile& file() noexcept { return *settings; }
    juce::File folder() const { return settings->getFile().getParentDirectory(); }

    /** Writes pending changes now. */
    bool saveIfNeeded() { return settings->saveIfNeeded(); }

    /** How many files the migration copied at start. */
    int migratedFiles = 0;

private:
    std::unique_ptr<juce::PropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSettings)
};
} // namespace cindral::shell
