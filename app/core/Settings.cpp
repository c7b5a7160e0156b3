#include "app/core/Settings.h"

#include "platform/Folders.h"
#include "reading/Reading.h"
#include "reading/Utf8.h"
#include "reading/XmlRepair.h"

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

namespace
{
    /** The one key a VALUE element stores, or "" for anything else. */
    juce::String keyOf (const juce::XmlElement& value)
    {
        return value.hasTagName ("VALUE") ? value.getStringAttribute ("name") : juce::String();
    }

    /** A value JUCE's reader and writer can take: markup in it must not have
        text beside its elements (the reader's text form of it crashes). */
    bool valueReadable (const juce::XmlElement& value)
    {
        for (const auto* markup = value.getFirstChildElement(); markup != nullptr; markup = markup->getNextElement())
            if (hasTextBeforeAnElement (*markup))
                return false;
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseSettingsBytes (const std::string& bytes)
    {
        auto xml = reading::xmlFromBytes (bytes.data(), bytes.size(), reading::limits::settings);
        if (xml.element == nullptr || ! xml.element->hasTagName ("PROPERTIES"))
            return nullptr;
        return std::move (xml.element);
    }
} // namespace

SettingsRead readSettingsFile (const juce::File& file)
{
    SettingsRead read;
    if (! file.exists())
        return read;

    read.readable = false;
    juce::MemoryBlock data;
    if (! file.existsAsFile() || file.getSize() > (juce::int64) reading::limits::settings.maxBytes
        || ! file.loadFileAsData (data) || data.getSize() > reading::limits::settings.maxBytes)
        return read;

    // Damage (a raw byte another tool wrote into a path, a character
    // reference that names no character, a byte lost inside one) is repaired
    // as text that is set at run time is: each damaged part becomes U+FFFD
    // and costs only that character.
    bool damaged = false;
    auto root = parseSettingsBytes (reading::repairedXmlText (static_cast<const char*> (data.getData()), data.getSize(), damaged));
    if (root == nullptr)
        return read;

    read.readable = true;
    std::vector<juce::XmlElement*> unreadable;
    for (auto* value = root->getFirstChildElement(); value != nullptr; value = value->getNextElement())
        if (! valueReadable (*value))
            unreadable.push_back (value);

    if (! damaged && unreadable.empty())
        return read;

    for (auto* value : unreadable)
    {
        if (keyOf (*value).isNotEmpty())
            read.dropped.add (keyOf (*value));
        root->removeChildElement (value, true);
    }
    read.repaired = std::move (root);
    return read;
}

bool settingsFileReadable (const juce::File& file)
{
    const auto read = readSettingsFile (file);
    return read.readable && read.repaired == nullptr;
}

bool prepareSettingsFile (const juce::File& file, juce::File* keptCopy)
{
    const auto read = readSettingsFile (file);
    for (const auto& key : read.dropped)
        juce::Logger::writeToLog ("The setting \"" + key + "\" could not be read; it was left out.");
    if (! read.readable)
        return false;
    if (read.repaired == nullptr)
        return true;

    // The file as it was stays beside the repaired one, named as a file that
    // does not read at all is.
    const auto copy = unreadableSettingsName (file, juce::Time::getCurrentTime());
    if (file.copyFileTo (copy) && keptCopy != nullptr)
        *keptCopy = copy;
    return read.repaired->writeTo (file);
}

bool safeSettingValue (const juce::String& value)
{
    // First the bytes: JUCE's own string functions (trimStart below, the
    // writer's parse) assume well-formed text, and the file must read again.
    if (! reading::isCleanUtf8 (value))
        return false;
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
        // A name or path from outside (a file name from another system, a
        // plug-in's name) keeps its readable part: the broken bytes become
        // U+FFFD rather than costing a whole list. A key that is not clean
        // names nothing any reader asks for.
        const auto repaired = reading::cleanText (value);
        if (reading::isCleanUtf8 (key) && safeSettingValue (repaired))
        {
            if (repaired.toRawUTF8() != value.toRawUTF8())
                all.set (key, repaired);
            checked.set (key, repaired);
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

juce::File unreadableSettingsName (const juce::File& settings, juce::Time now)
{
    const auto name = settings.getFileNameWithoutExtension() + " unreadable " + now.formatted ("%Y-%m-%d %H-%M-%S");
    return settings.getParentDirectory().getNonexistentChildFile (name, settings.getFileExtension(), false);
}

juce::File moveUnreadableSettingsAside (const juce::File& settings, juce::Time now)
{
    const auto target = unreadableSettingsName (settings, now);
    return settings.moveFileTo (target) ? target : juce::File();
}

UserSettings::UserSettings (const juce::PropertiesFile::Options& options, const juce::PropertiesFile::Options& former)
{
    const auto file = settingsFileFor (options);
    path = file;
    migratedFiles = runMigration (planMigration (file, settingsFileFor (former)));

    if (! prepareSettingsFile (file, &keptBeforeRepair))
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
