#include "app/core/Autosave.h"
#include "app/core/RunningMarker.h"
#include "app/core/Settings.h"
#include "reading/Utf8.h"
#include "tests/common/SmallDrive.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace cindral;
using namespace cindral::shell;
using cindral::reading::isCleanUtf8;

TEST (Settings, FileLivesInTheApplicationDataFolder)
{
    const auto file = settingsFileFor (settingsOptions());
    EXPECT_EQ (file, juce::File ("~/.config/Halvo Audio/Pondera/Pondera.settings"));
    EXPECT_EQ (settingsFileFor (formerSettingsOptions()), juce::File ("~/.config/Tamsel Audio/Cindral/Cindral.settings"));
    EXPECT_EQ (settingsOptions().millisecondsBeforeSaving, 3000);
    EXPECT_EQ (settingsOptions().storageFormat, juce::PropertiesFile::storeAsXML);
}

namespace
{
// A hang (JUCE's parser on some markup never returns) is what these limits
// catch; AddressSanitizer makes JUCE's parse of a large value a hundred times
// slower, not endless.
#if defined(__SANITIZE_ADDRESS__)
constexpr double hangLimitMs = 600000.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double hangLimitMs = 600000.0;
#else
constexpr double hangLimitMs = 20000.0;
#endif
#else
constexpr double hangLimitMs = 20000.0;
#endif

struct Folders
{
    juce::File former = testing_support::makeTempFolder ("former");
    juce::File current = testing_support::makeTempFolder ("current");
    juce::File formerSettings = former.getChildFile ("Cindral.settings");
    juce::File newSettings = current.getChildFile ("Pondera.settings");

    void put (const juce::File& file, const juce::String& text) const
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::StringArray copiedNames (const std::vector<MigrationCopy>& copies) const
    {
        juce::StringArray names;
        for (const auto& copy : copies)
            names.add (copy.from.getFileName() + ">" + copy.to.getFileName());
        return names;
    }
};
} // namespace

TEST (Migration, Table)
{
    struct Case
    {
        const char* what;
        bool formerSettings;
        bool newSettings;
        std::vector<const char*> formerFiles;   ///< paths inside the former folder
        std::vector<const char*> newFiles;      ///< already in the new folder
        const char* copies;                      ///< "from>to" joined with "|"
    };
    const Case cases[] = {
        { "nothing there", false, false, {}, {}, "" },
        { "former settings with sessions", true, false, { "Live.cindral", "Autosave.cindral", "notes.txt" }, {},
          "Cindral.settings>Pondera.settings|Autosave.cindral>Autosave.pondera|Live.cindral>Live.pondera" },
        { "new settings exist: nothing again", true, true, { "Live.cindral" }, {}, "" },
        { "sessions without former settings", false, false, { "Live.cindral" }, {}, "" },
        { "sessions in a subfolder stay", true, false, { "Old/Deep.cindral" }, {}, "Cindral.settings>Pondera.settings" },
        // Deleting the settings to reset them must not bring an old autosave
        // back over the current one.
        { "existing session of that name kept", true, false, { "Autosave.cindral", "Live.cindral" }, { "Autosave.pondera" },
          "Cindral.settings>Pondera.settings|Live.cindral>Live.pondera" },
    };

    for (const auto& c : cases)
    {
        Folders f;
        if (c.formerSettings) f.put (f.formerSettings, "<PROPERTIES><VALUE name=\"skin\" val=\"2\"/></PROPERTIES>");
        if (c.newSettings) f.put (f.newSettings, "<PROPERTIES/>");
        for (auto* path : c.formerFiles) f.put (f.former.getChildFile (path), juce::String ("former ") + path);
        for (auto* path : c.newFiles) f.put (f.current.getChildFile (path), "current");

        const auto plan = planMigration (f.newSettings, f.formerSettings);
        EXPECT_EQ (f.copiedNames (plan).joinIntoString ("|"), juce::String (c.copies)) << c.what;

        EXPECT_EQ (runMigration (plan), (int) plan.size()) << c.what;
        for (auto* path : c.newFiles)
            EXPECT_EQ (f.current.getChildFile (path).loadFileAsString(), "current") << c.what;
        for (const auto& copy : plan)
            EXPECT_EQ (copy.to.loadFileAsString(), copy.from.loadFileAsString()) << c.what;
        EXPECT_TRUE (f.formerSettings.existsAsFile() == c.formerSettings) << "the former files stay: " << c.what;
    }
}

TEST (Migration, UserSettingsOpenTheCopiedValuesOnceAndCopyNothingLater)
{
    const auto former = settingsFileFor (formerSettingsOptions());
    const auto current = settingsFileFor (settingsOptions());
    former.getParentDirectory().createDirectory();
    ASSERT_TRUE (former.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\"3\"/></PROPERTIES>"));
    ASSERT_TRUE (former.getSiblingFile ("Set.cindral").replaceWithText ("<CindralSession/>"));

    {
        UserSettings settings (settingsOptions(), formerSettingsOptions());
        EXPECT_EQ (settings.migratedFiles, 2);
        EXPECT_EQ (settings.file().getIntValue ("skin", 0), 3);
        EXPECT_EQ (settings.folder(), current.getParentDirectory());
        EXPECT_TRUE (current.getSiblingFile ("Set.pondera").existsAsFile());
    }

    ASSERT_TRUE (former.getSiblingFile ("Later.cindral").replaceWithText ("<CindralSession/>"));
    UserSettings again (settingsOptions(), formerSettingsOptions());
    EXPECT_EQ (again.migratedFiles, 0);
    EXPECT_FALSE (current.getSiblingFile ("Later.pondera").exists());
    current.getParentDirectory().deleteRecursively();
    former.getParentDirectory().deleteRecursively();
}

TEST (Migration, UnreadableSettingsStartEmpty)
{
    const auto current = settingsFileFor (settingsOptions());
    current.getParentDirectory().createDirectory();
    ASSERT_TRUE (current.replaceWithText ("this is not xml <<<"));
    UserSettings settings (settingsOptions(), formerSettingsOptions());
    EXPECT_TRUE (settings.unreadable);
    EXPECT_EQ (settings.file().getIntValue ("skin", 0), 0);
    EXPECT_TRUE (settings.file().getBoolValue ("sandboxThirdParty", true));
    current.getParentDirectory().deleteRecursively();
}

TEST (Settings, ADamagedFileIsKeptAsideAndDefaultsAreUsed)
{
    const juce::String deep = juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000);
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool readable;
        bool repairedAtStart = false;   // the file as it was is kept beside the repaired one
    };
    auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    const juce::String good = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\"3\"/>"
                              "<VALUE name=\"pluginList\"><KNOWNPLUGINS><PLUGIN name=\"A\"/></KNOWNPLUGINS></VALUE>"
                              "<VALUE name=\"folder\" val=\"/home/a &lt; b\"/></PROPERTIES>";
    juce::MemoryBlock cutUtf8 = text ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\"3\"/></PROPERTIES>");
    cutUtf8.append ("\xc3", 1);
    const Case cases[] = {
        { "a good file", text (good), true },
        { "a processing instruction inside an element",
          text ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><?x y?></PROPERTIES>"), false },
        // Outside any value: nothing is lost, the file reads.
        { "a cut UTF-8 sequence at the end", cutUtf8, true, true },
        { "40000 levels", text ("<PROPERTIES><VALUE name=\"x\">" + deep + "</VALUE></PROPERTIES>"), false },
        // Escaped in the file, but JUCE's writer parses the value at every
        // save: that value goes, the rest of the file stays.
        { "a value that is markup with a processing instruction",
          text ("<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><VALUE name=\"x\" val=\"&lt;a&gt;&lt;?x y?&gt;&lt;/a&gt;\"/></PROPERTIES>"), true },
        { "a value that is 100 levels of markup",
          text ("<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><VALUE name=\"x\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 100)
                + juce::String::repeatedString ("&lt;/a&gt;", 100) + "\"/></PROPERTIES>"), true },
        // 160000 references in one value read in linear time; the markup is
        // too deep for the writer to parse again, so that value goes.
        { "a value of 40000 escaped levels of markup",
          text ("<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><VALUE name=\"x\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 40000)
                + juce::String::repeatedString ("&lt;/a&gt;", 40000) + "\"/></PROPERTIES>"), true },
        { "a desk named in angle brackets",
          text ("<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><VALUE name=\"x\" val=\"&lt;FOH&gt;\"/></PROPERTIES>"), true },
        { "another root", text ("<SESSION/>"), false },
        // JUCE's reader crashed on it, writing the plug-in list back as text:
        // that value goes, the rest of the file stays.
        { "text before a plug-in in a list",
          text ("<PROPERTIES><VALUE name=\"skin\" val=\"3\"/><VALUE name=\"x\"><KNOWNPLUGINS>C <PLUGIN name=\"Comp\" format=\"VST3\""
                " manufacturer=\"Nobody\" file=\"/nowhere/Comp.vst3\" uniqueId=\"1\"/></KNOWNPLUGINS></VALUE></PROPERTIES>"), true, true },
        { "a file cut off in the middle", text (good.substring (0, 60)), false },
    };

    const auto current = settingsFileFor (settingsOptions());
    for (const auto& c : cases)
    {
        current.getParentDirectory().deleteRecursively();
        current.getParentDirectory().createDirectory();
        ASSERT_TRUE (current.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.what;

        const double start = juce::Time::getMillisecondCounterHiRes();
        UserSettings settings (settingsOptions(), formerSettingsOptions());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangLimitMs) << c.what;
        EXPECT_EQ (settings.unreadable, ! c.readable) << c.what;

        if (c.readable)
        {
            EXPECT_EQ (settings.file().getIntValue ("skin", 0), 3) << c.what;
            EXPECT_FALSE (settings.file().containsKey ("x")) << c.what;
            if (c.bytes.toString().contains ("folder"))
            {
                EXPECT_EQ (settings.file().getValue ("folder"), "/home/a < b") << c.what;
            }
            EXPECT_EQ (settings.keptBeforeRepair.existsAsFile(), c.repairedAtStart) << c.what;
            EXPECT_EQ (current.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), c.repairedAtStart ? 2 : 1) << c.what;
            continue;
        }

        // The damaged file is kept byte for byte beside a fresh start.
        EXPECT_EQ (settings.file().getIntValue ("skin", 0), 0) << c.what;
        ASSERT_TRUE (settings.keptAs.existsAsFile()) << c.what;
        EXPECT_TRUE (settings.keptAs.getFileName().startsWith ("Pondera unreadable ")) << c.what;
        EXPECT_EQ (settings.keptAs.getFileExtension(), ".settings") << c.what;
        juce::MemoryBlock kept;
        settings.keptAs.loadFileAsData (kept);
        EXPECT_TRUE (kept == c.bytes) << c.what;
        EXPECT_EQ (settings.folder(), current.getParentDirectory()) << c.what;

        // What this run saves reads again next time.
        settings.file().setValue ("skin", 2);
        ASSERT_TRUE (settings.file().saveIfNeeded()) << c.what;
        EXPECT_TRUE (settingsFileReadable (current)) << c.what;
    }
    current.getParentDirectory().deleteRecursively();
}

TEST (Settings, MarkupTheWriterCouldNotParseSafelyNeverReachesTheFile)
{
    const auto current = settingsFileFor (settingsOptions());
    current.getParentDirectory().deleteRecursively();
    {
        UserSettings settings (settingsOptions(), formerSettingsOptions());
        auto& file = settings.file();
        // As a desk on the network could name itself.
        file.setValue ("wing.serial", "<a><?x y?></a>");
        file.setValue ("wing.deskName", juce::String::repeatedString ("<a>", 40000));
        file.setValue ("x32.deskName", "FOH <main>");
        // Saved as elements, this would crash JUCE's reader at the next start.
        file.setValue ("deviceRouting", "<a>x<b name=\"a long enough name to wrap the single line\" more=\"1\"/></a>");
        juce::XmlElement list ("KNOWNPLUGINS");
        list.createNewChildElement ("PLUGIN")->setAttribute ("name", "A");
        file.setValue ("pluginList", &list);
        EXPECT_FALSE (file.containsKey ("wing.serial"));
        EXPECT_FALSE (file.containsKey ("wing.deskName"));
        EXPECT_FALSE (file.containsKey ("deviceRouting"));
        EXPECT_EQ (file.getValue ("x32.deskName"), "FOH <main>");

        const double start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (settings.saveIfNeeded());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangLimitMs);
    }
    EXPECT_TRUE (settingsFileReadable (current));
    UserSettings again (settingsOptions(), formerSettingsOptions());
    EXPECT_FALSE (again.unreadable);
    EXPECT_NE (again.file().getXmlValue ("pluginList"), nullptr);
    current.getParentDirectory().deleteRecursively();
}

namespace
{
/** Every kind of ill-formed UTF-8, as raw bytes in a juce::String: the form
    text from outside has after String::fromUTF8 (a file name from a stick
    written on another system, a desk's reply). */
struct BrokenText
{
    const char* what;
    std::string bytes;
};

const std::vector<BrokenText>& brokenTexts()
{
    static const std::vector<BrokenText> texts {
        { "a surrogate", "/media/stick/Show \xed\xa0\x80.pondera" },
        { "beyond U+10FFFF", "/media/stick/Show \xf4\x90\x80\x80.pondera" },
        { "an overlong NUL", "Desk \xc0\x80 FOH" },
        { "an overlong after white space", "  \xc0\x80<x/>" },
        { "a cut sequence", "FOH \xe2\x82" },
        { "a lone continuation byte", "FOH \x80 B" },
        { "a Latin-1 byte", "B\xfchne" },
        { "bytes that never start anything", "\xfe\xff" },
        { "markup holding a surrogate", "<KNOWNPLUGINS><PLUGIN name=\"Comp \xed\xa0\x80\"/></KNOWNPLUGINS>" },
    };
    return texts;
}

juce::String rawText (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}
} // namespace

// A value that is not valid Unicode was stored raw, and the next start threw
// the whole file away: set-up, PIN, desk memory and plug-in list with it.
TEST (Settings, AFileThisRunWroteReadsAtTheNextStartWhateverTextWasSet)
{
    const auto current = settingsFileFor (settingsOptions());
    for (const auto& broken : brokenTexts())
    {
        SCOPED_TRACE (broken.what);
        current.getParentDirectory().deleteRecursively();
        {
            UserSettings settings (settingsOptions(), formerSettingsOptions());
            auto& file = settings.file();
            file.setValue ("skin", 3);
            file.setValue ("remote.pin", "4711");
            juce::XmlElement list ("KNOWNPLUGINS");
            list.createNewChildElement ("PLUGIN")->setAttribute ("name", "Comp");
            file.setValue ("pluginList", &list);
            file.setValue ("sessionFile", rawText (broken.bytes));
            file.setValue ("recentSessions", "/home/a/Good.pondera\n" + rawText (broken.bytes));
            file.setValue ("wing.deskName", rawText (broken.bytes));
            EXPECT_TRUE (isCleanUtf8 (file.getValue ("sessionFile")));
            EXPECT_TRUE (file.getValue ("recentSessions").startsWith ("/home/a/Good.pondera\n"));
            ASSERT_TRUE (settings.saveIfNeeded());
        }
        EXPECT_TRUE (settingsFileReadable (current));

        UserSettings again (settingsOptions(), formerSettingsOptions());
        EXPECT_FALSE (again.unreadable);
        auto& file = again.file();
        EXPECT_EQ (file.getIntValue ("skin"), 3);
        EXPECT_EQ (file.getValue ("remote.pin"), "4711");
        const auto list = file.getXmlValue ("pluginList");
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("name"), "Comp");
        EXPECT_TRUE (file.getValue ("recentSessions").startsWith ("/home/a/Good.pondera\n"));
        for (const auto& key : file.getAllProperties().getAllKeys())
        {
            EXPECT_TRUE (isCleanUtf8 (key)) << key;
            EXPECT_TRUE (isCleanUtf8 (file.getValue (key))) << key;
        }
    }
    current.getParentDirectory().deleteRecursively();
}

namespace
{
/** A settings file as an earlier version or another tool left it, with
    `damaged` (already escaped for an attribute) in a path, in the recent
    list and in a key, beside settings that must all survive. */
std::string settingsFileHolding (const std::string& damaged)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
           "  <VALUE name=\"skin\" val=\"3\"/>\n"
           "  <VALUE name=\"sessionFile\" val=\"/media/stick/" + damaged + ".pondera\"/>\n"
           "  <VALUE name=\"recentSessions\" val=\"/home/a/Good.pondera&#10;/media/stick/" + damaged + ".pondera\"/>\n"
           "  <VALUE name=\"remote.pin\" val=\"4711\"/>\n"
           "  <VALUE name=\"pluginList\"><KNOWNPLUGINS><PLUGIN name=\"Comp\"/></KNOWNPLUGINS></VALUE>\n"
           "  <VALUE name=\"key " + damaged + "\" val=\"1\"/>\n"
           "  <VALUE name=\"setupDone\" val=\"1\"/>\n"
           "</PROPERTIES>\n";
}

/** U+FFFD shown as "?". */
juce::String shownText (const juce::String& text) { return text.replace (juce::CharPointer_UTF8 ("\xef\xbf\xbd"), "?"); }

/** Starts with `fileText` as the settings file and checks that only the
    damaged characters were lost: every other setting is there, the damaged
    path reads as `expected` with U+FFFD shown as "?", and the file as it
    was is kept beside the repaired one. */
void expectRepairedAtStart (const std::string& fileText, const juce::String& expected)
{
    const auto current = settingsFileFor (settingsOptions());
    current.getParentDirectory().deleteRecursively();
    current.getParentDirectory().createDirectory();
    ASSERT_TRUE (current.replaceWithData (fileText.data(), fileText.size()));

    UserSettings settings (settingsOptions(), formerSettingsOptions());
    EXPECT_FALSE (settings.unreadable);
    EXPECT_EQ (settings.keptAs, juce::File());
    auto& file = settings.file();
    EXPECT_EQ (file.getAllProperties().size(), 7);
    EXPECT_EQ (file.getIntValue ("skin"), 3);
    EXPECT_EQ (file.getValue ("remote.pin"), "4711");
    EXPECT_TRUE (file.getBoolValue ("setupDone", false));
    EXPECT_NE (file.getXmlValue ("pluginList"), nullptr);
    EXPECT_EQ (shownText (file.getValue ("sessionFile")), "/media/stick/" + expected + ".pondera");
    EXPECT_EQ (shownText (file.getValue ("recentSessions")), "/home/a/Good.pondera\n/media/stick/" + expected + ".pondera");
    for (const auto& key : file.getAllProperties().getAllKeys())
        EXPECT_TRUE (isCleanUtf8 (key) && isCleanUtf8 (file.getValue (key))) << key;

    // The file as it was, byte for byte, beside the repaired one, which now reads as it is.
    ASSERT_TRUE (settings.keptBeforeRepair.existsAsFile());
    EXPECT_TRUE (settings.keptBeforeRepair.getFileName().startsWith ("Pondera unreadable "));
    EXPECT_EQ (settings.keptBeforeRepair.getFileExtension(), ".settings");
    juce::MemoryBlock kept;
    settings.keptBeforeRepair.loadFileAsData (kept);
    EXPECT_TRUE (kept == juce::MemoryBlock (fileText.data(), fileText.size()));
    EXPECT_TRUE (settingsFileReadable (current));
    EXPECT_EQ (current.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
    current.getParentDirectory().deleteRecursively();
}
} // namespace

// Raw bytes an earlier version or another tool wrote (a Latin-1 file name
// from a stick): repaired as at run time, never dropped with its list.
TEST (Settings, ABadValueAtStartIsRepairedAndTheFileAsItWasIsKept)
{
    for (const auto& broken : brokenTexts())
    {
        SCOPED_TRACE (broken.what);
        std::string escaped;
        for (const char c : broken.bytes)
            escaped += c == '<' ? std::string ("&lt;") : c == '"' ? std::string ("&quot;") : std::string (1, c);
        const auto repaired = shownText (juce::String (juce::CharPointer_UTF8 (reading::cleanUtf8 (broken.bytes.data(), broken.bytes.size()).c_str())));
        expectRepairedAtStart (settingsFileHolding (escaped), repaired);
    }
}

// JUCE's writer put a value holding ED A0 80 or F4 90 80 80 as exactly such
// references; a byte lost inside one did the same harm. Each costs its own
// character, never the file.
TEST (Settings, ACharacterReferenceThatNamesNoCharacterCostsThatCharacter)
{
    struct Case { const char* what; std::string reference; const char* shown; };
    const Case cases[] = {
        { "a surrogate", "&#55296;", "M?rz" },
        { "beyond U+10FFFF", "&#1114112;", "M?rz" },
        { "NUL", "&#0;", "M?rz" },
        { "a hexadecimal surrogate", "&#xD800;", "M?rz" },
        { "a NUL byte inside a reference", std::string ("&#2\0" "33;", 7), "M?rz" },
        { "an FF byte inside a reference", "&#x\xff" "E9;", "M?rz" },
        { "too many digits", "&#00000000233;", "M?rz" },
        { "a reference without its end: the ampersand alone", "&#233", "M?#233rz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectRepairedAtStart (settingsFileHolding ("M" + c.reference + "rz"), c.shown);
    }
}

// 2,900 or more characters that the writer turns into references took the
// reader's work past its limit: the next start set the whole file aside.
TEST (Settings, ALongAccentedValueSetAndSavedReadsAtTheNextStart)
{
    const auto current = settingsFileFor (settingsOptions());
    current.getParentDirectory().deleteRecursively();
    const auto accented = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 3000);
    const auto recent = "/media/" + accented + "/Show.pondera\n/home/a/Good.pondera";
    {
        UserSettings settings (settingsOptions(), formerSettingsOptions());
        settings.file().setValue ("remote.pin", "4711");
        settings.file().setValue ("recentSessions", recent);
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    EXPECT_TRUE (settingsFileReadable (current));
    UserSettings again (settingsOptions(), formerSettingsOptions());
    EXPECT_FALSE (again.unreadable);
    EXPECT_EQ (again.file().getValue ("recentSessions"), recent);
    EXPECT_EQ (again.file().getValue ("remote.pin"), "4711");
    current.getParentDirectory().deleteRecursively();
}

// A plug-in whose name holds a surrogate made the whole list unsafe to store.
TEST (Settings, APluginNameThatIsNotUnicodeCostsThatNameNotTheList)
{
    const auto current = settingsFileFor (settingsOptions());
    current.getParentDirectory().deleteRecursively();
    juce::KnownPluginList known;
    for (const auto* name : { "Comp", "Vocal \xed\xa0\x80 Rider", "Gate" })
    {
        juce::PluginDescription d;
        d.name = juce::String (juce::CharPointer_UTF8 (name));
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/usr/lib/vst3/" + juce::String (d.name.hashCode()) + ".vst3";
        d.uniqueId = d.name.hashCode();
        known.addType (d);
    }
    known.addToBlacklist ("/usr/lib/vst3/Crash.vst3");
    {
        UserSettings settings (settingsOptions(), formerSettingsOptions());
        const auto xml = known.createXml();
        settings.file().setValue ("pluginList", xml.get());
        ASSERT_NE (settings.file().getXmlValue ("pluginList"), nullptr) << "the list is kept as it is set";
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    UserSettings again (settingsOptions(), formerSettingsOptions());
    const auto list = again.file().getXmlValue ("pluginList");
    ASSERT_NE (list, nullptr);
    juce::KnownPluginList restored;
    restored.recreateFromXml (*list);
    ASSERT_EQ (restored.getNumTypes(), 3);
    EXPECT_EQ (shownText (restored.getTypes()[1].name), "Vocal ??? Rider") << "each byte that begins no character shows as one";
    EXPECT_TRUE (restored.getBlacklistedFiles().contains ("/usr/lib/vst3/Crash.vst3"));
    current.getParentDirectory().deleteRecursively();
}

TEST (RunningMarker, SafeModeAcrossCleanRunsKillsAndARelease)
{
    // Each step is one run: how it ends, and whether the user released safe mode.
    enum class End { clean, killed };
    struct Run { End end; bool release; bool expectSafeMode; };
    const Run runs[] = {
        { End::clean,  false, false },   // first start ever
        { End::clean,  false, false },   // two clean runs in a row
        { End::killed, false, false },
        { End::killed, false, true },    // after a kill: safe mode
        { End::clean,  false, true },    // a crash while in safe mode leads to safe mode again
        { End::clean,  true,  false },   // after a clean quit: normal again
        { End::killed, true,  false },   // releasing does not remove the marker: a kill still counts
        { End::clean,  false, true },
        { End::clean,  false, false },
    };

    const auto data = testing_support::makeTempFolder ("marker");
    int index = 0;
    for (const auto& run : runs)
    {
        auto marker = startRunningMarker (data, juce::Time::getCurrentTime());
        EXPECT_EQ (marker.existedAtStart, run.expectSafeMode) << "run " << index;
        EXPECT_TRUE (marker.file.existsAsFile()) << "run " << index;
        if (run.release)
            marker.existedAtStart = false;
        if (run.end == End::clean)
            endRunningMarker (marker);
        ++index;
    }
}

TEST (RunningMarker, TextIsIsoWithMillisecondsAndZAtUtc)
{
    // The test environment runs at UTC.
    const juce::Time start (2026, 11, 15, 6, 28, 21, 123, true);
    EXPECT_EQ (markerText (start), "2026-12-15T06:28:21.123Z");

    const auto data = testing_support::makeTempFolder ("markertext");
    const auto marker = startRunningMarker (data, start);
    EXPECT_EQ (marker.file.loadFileAsString(), "2026-12-15T06:28:21.123Z");
}

TEST (RunningMarker, AFolderOfThatNameIsNoMarker)
{
    const auto data = testing_support::makeTempFolder ("markerfolder");
    ASSERT_TRUE (data.getChildFile (markerFileName).createDirectory());
    const auto marker = startRunningMarker (data, juce::Time::getCurrentTime());
    EXPECT_FALSE (marker.existedAtStart);
}

TEST (Autosave, UnreadableFileIsMovedAsideUnderADatedNameNeverOverwritingAnother)
{
    const auto data = testing_support::makeTempFolder ("autosave");
    const auto autosave = autosaveFile (data);
    EXPECT_EQ (autosave.getFileName(), "Autosave.pondera");

    const juce::Time when (2026, 11, 16, 9, 5, 7, 0, true);
    ASSERT_TRUE (autosave.replaceWithText ("first damaged"));
    const auto first = moveUnreadableAutosaveAside (autosave, when);
    EXPECT_EQ (first.getFileName(), "Autosave unreadable 2026-12-16 09-05-07.pondera");
    EXPECT_EQ (first.loadFileAsString(), "first damaged");
    EXPECT_FALSE (autosave.exists());

    ASSERT_TRUE (autosave.replaceWithText ("second damaged"));
    const auto second = moveUnreadableAutosaveAside (autosave, when);
    EXPECT_NE (second, first);
    EXPECT_EQ (second.loadFileAsString(), "second damaged");
    EXPECT_EQ (first.loadFileAsString(), "first damaged");
}

TEST (Autosave, EachWriteKeepsTheGenerationBeforeAndADamagedNewestGoesAsideFirst)
{
    const auto data = testing_support::makeTempFolder ("generations");
    const auto newest = autosaveFile (data);
    const auto previous = previousAutosaveFile (data);
    EXPECT_EQ (previous.getFileName(), "Autosave previous.pondera");
    const auto writing = [] (const juce::String& text) { return [text] (const juce::File& f) { return f.replaceWithText (text); }; };
    const auto readable = [] (const juce::File& f) { return f.loadFileAsString().startsWith ("session"); };
    const juce::Time when (2026, 11, 16, 9, 5, 7, 0, true);
    juce::String why;

    ASSERT_TRUE (writeAutosave (data, writing ("session 1"), true, readable, when, why)) << why;
    EXPECT_EQ (newest.loadFileAsString(), "session 1");
    EXPECT_FALSE (previous.exists());
    ASSERT_TRUE (writeAutosave (data, writing ("session 2"), false, readable, when, why)) << why;
    ASSERT_TRUE (writeAutosave (data, writing ("session 3"), false, readable, when, why)) << why;
    EXPECT_EQ (newest.loadFileAsString(), "session 3");
    EXPECT_EQ (previous.loadFileAsString(), "session 2");

    // A write that fails leaves both generations as they were.
    EXPECT_FALSE (writeAutosave (data, [] (const juce::File&) { return false; }, false, readable, when, why));
    EXPECT_EQ (newest.loadFileAsString(), "session 3");
    EXPECT_EQ (previous.loadFileAsString(), "session 2");

    // The first write of a run finds the newest damaged: it goes aside, and
    // the good generation before it is not pushed out by it.
    ASSERT_TRUE (newest.replaceWithText ("<half a sess"));
    ASSERT_TRUE (writeAutosave (data, writing ("session 4"), true, readable, when, why)) << why;
    EXPECT_EQ (newest.loadFileAsString(), "session 4");
    EXPECT_EQ (previous.loadFileAsString(), "session 2");
    const auto aside = data.findChildFiles (juce::File::findFiles, false, "Autosave unreadable *.pondera");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), "<half a sess");
}

TEST (Autosave, ADamagedNewestThatCannotBeMovedAsideIsNeverOverwritten)
{
    testing_support::SmallDrive drive (1024 * 1024);
    if (! drive.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small drive (" << drive.why << ")";
    const juce::File data (juce::String (drive.path().string()));
    const auto newest = autosaveFile (data);
    ASSERT_TRUE (newest.replaceWithText ("<the only copy, cut"));
    ASSERT_TRUE (drive.makeReadOnly());

    juce::String why;
    EXPECT_FALSE (writeAutosave (data, [] (const juce::File& f) { return f.replaceWithText ("session"); }, true,
                                 [] (const juce::File& f) { return f.loadFileAsString().startsWith ("session"); },
                                 juce::Time::getCurrentTime(), why));
    EXPECT_TRUE (why.contains ("couldn't be moved aside")) << why;
    EXPECT_EQ (newest.loadFileAsString(), "<the only copy, cut");
}
