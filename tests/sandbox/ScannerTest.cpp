// Plug-in files examined in a real scanning worker.

#include "SandboxTestSupport.h"

#include "sandbox/SandboxScanner.h"

using namespace cindral::sandbox;
using namespace sandbox_testing;

namespace
{
// Drives SandboxScanner directly and through a juce::KnownPluginList, checking both the
// descriptions it finds and what becomes of the worker process behind it. The fixture supplies the
// formats; each test makes its own scanner, hands it a format and a path, and reads getProcess()
// to learn whether a worker is held at that moment. A null process is an expected result after
// scanFinished(), after a broken worker and when no worker could start.
class Scanner : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        formats.addDefaultFormats();
    }

    // Matches the exact name. A missing format throws, which GoogleTest reports as a failure of
    // the running test, so callers use the reference unchecked.
    juce::AudioPluginFormat& format (const juce::String& name)
    {
        for (auto* f : formats.getFormats())
            if (f->getName() == name)
                return *f;
        throw std::runtime_error ("no format");
    }

    juce::AudioPluginFormatManager formats;
};

juce::String testPluginPath() { return testing_support::testPluginBundle().getFullPathName(); }
} // namespace

TEST_F (Scanner, OneWorkerExaminesFileAfterFileUntilTheScanEnds)
{
    SandboxScanner scanner;
    juce::OwnedArray<juce::PluginDescription> found;

    ASSERT_TRUE (scanner.findPluginTypesFor (format ("VST3"), found, testPluginPath()));
    ASSERT_NE (scanner.getProcess(), nullptr);
    // Kept as a plain number because getProcess() is null after scanFinished(), while the last
    // check still needs the pid.
    const int pid = scanner.getProcess()->getWorkerPid();

    // Results are appended to the same array, which is why three scans must leave three entries in
    // scan order.
    ASSERT_TRUE (scanner.findPluginTypesFor (format ("LV2"), found, testing_support::lv2::x42Delay));
    ASSERT_TRUE (scanner.findPluginTypesFor (format ("LV2"), found, testing_support::lv2::lspCompressorMono));
    EXPECT_EQ (scanner.getProcess()->getWorkerPid(), pid) << "the same worker answers every file";

    // In the order asked, each as the format describes it in this process.
    ASSERT_EQ (found.size(), 3);
    const juce::String expected[] = { testPluginPath(), testing_support::lv2::x42Delay, testing_support::lv2::lspCompressorMono };
    for (int i = 0; i < 3; ++i)
    {
        const auto here = describePlugin (expected[i]);
        EXPECT_TRUE (found[i]->isDuplicateOf (here)) << found[i]->name;
        EXPECT_EQ (found[i]->name, here.name);
        EXPECT_EQ (found[i]->manufacturerName, here.manufacturerName);
    }

    scanner.scanFinished();
    EXPECT_EQ (scanner.getProcess(), nullptr);
    // Signal 0 delivers nothing and only asks whether the pid exists. Polling allows the worker to
    // exit some time after scanFinished() returns.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([pid] { return ::kill (pid, 0) != 0; }, 2000));
}

TEST_F (Scanner, AFileThatCrashesOrHangsTheWorkerIsBlacklistedAndTheNextGetsAFreshWorker)
{
    for (auto* onLoad : { "crash", "hang" })
    {
        SCOPED_TRACE (onLoad);
        juce::KnownPluginList list;
        auto* scanner = new SandboxScanner (1500);
        // The list takes ownership, so the raw pointer is good only while the list lives.
        list.setCustomScanner (std::unique_ptr<juce::KnownPluginList::CustomScanner> (scanner));

        juce::OwnedArray<juce::PluginDescription> found;
        {
            // Set before the scan so that a worker started by it inherits the variable; the braces
            // end the override before the next file.
            ScopedEnv env ("PONDERA_TEST_PLUGIN_ON_LOAD", onLoad);
            EXPECT_FALSE (list.scanAndAddFile (testPluginPath(), true, found, format ("VST3")));
        }
        // KnownPluginList blacklists a file when its custom scanner returns false, so this entry
        // shows that the scanner reported failure.
        EXPECT_TRUE (list.getBlacklistedFiles().contains (testPluginPath()));
        EXPECT_EQ (list.getNumTypes(), 0);
        EXPECT_EQ (scanner->getProcess(), nullptr) << "the broken worker was ended";

        EXPECT_TRUE (list.scanAndAddFile (testing_support::lv2::x42Delay, true, found, format ("LV2")));
        ASSERT_NE (scanner->getProcess(), nullptr);
        EXPECT_TRUE (scanner->getProcess()->isRunning());
        EXPECT_EQ (list.getNumTypes(), 1);
    }
}

TEST_F (Scanner, ScansInThisProcessWhenNoWorkerCanStart)
{
    SandboxProcess::setWorkerExecutable (juce::File ("/nonexistent/pondera-worker"));
    SandboxScanner scanner;
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (scanner.findPluginTypesFor (format ("LV2"), found, testing_support::lv2::x42Delay));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->fileOrIdentifier, testing_support::lv2::x42Delay);
    // With no process held, the description above can't have come from a worker.
    EXPECT_EQ (scanner.getProcess(), nullptr);
}

TEST_F (Scanner, AnUnknownFormatNameFindsNothingAndIsNoFailure)
{
    SandboxScanner scanner;
    juce::OwnedArray<juce::PluginDescription> found;

    // A working LV2 format with only its name changed, given a real plug-in, so the name alone
    // accounts for the empty result. Returning true matters: false would get the file blacklisted
    // by a KnownPluginList.
    struct Renamed : juce::LV2PluginFormat { juce::String getName() const override { return "NoSuchFormat"; } } renamed;
    EXPECT_TRUE (scanner.findPluginTypesFor (renamed, found, testing_support::lv2::x42Delay));
    EXPECT_EQ (found.size(), 0);
}
