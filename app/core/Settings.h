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

/** Whether a settings file may be handed to JUCE's properties reader as it
    is. That reader parses the file with no guard, and its writer parses
    every value again at each save, so the whole file and every value that
    starts as markup must pass the guarded reader, and every byte must be
    clean UTF-8: a damaged file could otherwise hang the start or every later
    save. A missing file is fine. */
bool settingsFileReadable (const juce::File& file);

/** What reading a settings file before JUCE's reader gets it found. */
struct SettingsRead
{
    /** False when the file cannot be parsed at all (or is too large): it is
        then kept aside whole. A missing file is readable. */
    bool readable = true;
    /** The file as it should be handed on, when something in it was
        repaired (bytes that are not clean UTF-8, a character reference that
        names no character or is damaged: each becomes U+FFFD) or a value had
        to go (markup the reader would crash on); nullptr when the file is
        fine as it is. */
    std::unique_ptr<juce::XmlElement> repaired;
    /** The keys of the values left out. */
    juce::StringArray dropped;
};

/** Reads the settings file as settingsFileReadable does: damage costs the
    characters it sits in, a value JUCE's reader cannot take costs that value
    alone. */
SettingsRead readSettingsFile (const juce::File& file);

/** Makes the settings file one JUCE's reader may take: when something was
    repaired or left out, the file as it was is copied to the name
    unreadableSettingsName gives (into `keptCopy`, when given) and the
    repaired one is written at once, so that reader (which has no guard)
    only ever sees a file that passed. False when the file cannot be parsed
    at all or not written back: it must not reach that reader. */
bool prepareSettingsFile (const juce::File& file, juce::File* keptCopy = nullptr);

/** "<name> unreadable <date time>.settings" beside the settings file,
    numbered when taken. */
juce::File unreadableSettingsName (const juce::File& settings, juce::Time now);

/** Moves an unreadable settings file out of the way, to "<name> unreadable
    <date time>.settings" beside it (numbered when taken). Returns the new
    file, or {} when the move failed. */
juce::File moveUnreadableSettingsAside (const juce::File& settings, juce::Time now);

/** The user settings as JUCE keeps them, with one guard more: JUCE's writer
    hands every value to its XML parser, and a value that starts as markup
    the guarded reader refuses (a name a desk reported, say) could hang that
    parser at every save. Such a value is dropped the moment it is set, so it
    never reaches the writer or the disk. */
class GuardedPropertiesFile : public juce::PropertiesFile
{
public:
    using juce::PropertiesFile::PropertiesFile;

    /** Drops every value the writer could not parse safely; their keys. */
    juce::StringArray dropUnsafeValues();

protected:
    void propertyChanged() override;

private:
    juce::StringPairArray checked;
};

/** True when JUCE's XML parser may be handed `value`: text that does not
    start as markup never gets past its first look; anything else must be
    what the guarded reader accepts. */
bool safeSettingValue (const juce::String& value);

/** The user settings file of the application: the options it was opened
    with and the open file. Message thread. */
class UserSettings
{
public:
    /** Migrates (when the new file does not exist yet) and opens the file. A
        file that cannot be read is kept aside and the settings start empty;
        when it cannot be moved, this run's settings are not saved over it. */
    UserSettings (const juce::PropertiesFile::Options& options, const juce::PropertiesFile::Options& former);

    juce::PropertiesFile& file() noexcept { return *settings; }
    juce::File folder() const { return path.getParentDirectory(); }

    /** Writes pending changes now. */
    bool saveIfNeeded() { return settings->saveIfNeeded(); }

    /** How many files the migration copied at start. */
    int migratedFiles = 0;

    /** The settings file did not read: defaults are in use. */
    bool unreadable = false;
    /** Where the unreadable file was kept; {} when it could not be moved. */
    juce::File keptAs;
    /** Where the file as it was is kept when damage in it was repaired at start; {} otherwise. */
    juce::File keptBeforeRepair;

private:
    juce::File path;
    std::unique_ptr<GuardedPropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSettings)
};
} // namespace cindral::shell
