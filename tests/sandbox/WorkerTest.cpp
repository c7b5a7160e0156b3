// What a real worker answers to requests sent through the pipe.

#include "SandboxTestSupport.h"

#include "sandbox/Protocol.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SharedBlock.h"

using namespace cindral::sandbox;
using namespace sandbox_testing;

namespace
{
/** A launched worker with a block file and a semaphore of the given size. */
class Worker : public SandboxTest
{
protected:
    // The token comes before the semaphore and the block file because both names are derived from
    // it. A failed ASSERT here makes GoogleTest skip the test body, but TearDown() still runs.
    void SetUp() override
    {
        SandboxTest::SetUp();
        juce::String error;
        ASSERT_TRUE (process.launch (error)) << error;
        token = makeAudioPathToken();
        ASSERT_TRUE (signal.create (signalNameFor (token)));
        makeBlockFile (block::totalBytes);
    }

    // The worker is stopped before its block file is deleted, and the base fixture is torn down
    // last.
    void TearDown() override
    {
        process.stop();
        sharedBlockFileFor (token).deleteFile();
        SandboxTest::TearDown();
    }

    // Writes a zero-filled file at the token's path, replacing an earlier one, so a test can call
    // it again to change the size. It returns void because the ASSERT macros require that.
    void makeBlockFile (int bytes)
    {
        juce::HeapBlock<char> zeros ((size_t) bytes, true);
        ASSERT_TRUE (sharedBlockFileFor (token).replaceWithData (zeros.get(), (size_t) bytes));
    }

    // Builds a complete load request: the settings are properties and the plug-in description is
    // the single child tree. The semaphore name is sent without its first character, so the
    // receiver has to put that back.
    juce::ValueTree loadRequest (const juce::PluginDescription& description, int outputs = 2)
    {
        juce::ValueTree request (msg::load);
        request.setProperty (prop::rate, 48000.0, nullptr)
               .setProperty (prop::block, 256, nullptr)
               .setProperty (prop::shm, sharedBlockFileFor (token).getFullPathName(), nullptr)
               .setProperty (prop::signal, signalNameFor (token).substring (1), nullptr)
               .setProperty (prop::outputs, outputs, nullptr);
        if (auto xml = description.createXml())
            request.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
        return request;
    }

    SandboxProcess process;
    IpcSignal signal;
    juce::String token;
};
} // namespace

TEST_F (Worker, RefusesWhatItCannotServeWithTheSentences)
{
    auto noDescription = loadRequest (testPlugin());
    // Only the child goes; rate, block and paths stay valid, so the refusal can only be about the
    // description.
    noDescription.removeAllChildren (nullptr);

    juce::PluginDescription missing = testPlugin();
    missing.fileOrIdentifier = "/nonexistent/Nothing.vst3";
    missing.name = "Nothing";

    struct Case { const char* what; juce::ValueTree request; juce::String error; };
    // The cases share one worker and run in order. The first two depend on nothing being loaded
    // yet, and the third fails without loading anything, so the state stays the same for the load
    // that follows.
    const Case cases[] = {
        { "state before load", juce::ValueTree (msg::getState), "No plugin is loaded." },
        { "controls before load", juce::ValueTree (msg::getControls), "No plugin is loaded." },
        { "load without description", noDescription, "The plugin description was unreadable." },
    };
    for (auto& c : cases)
    {
        const auto reply = process.call (c.request, timeout::request);
        ASSERT_TRUE (reply.isValid()) << c.what;
        EXPECT_EQ (reply[prop::error].toString(), c.error) << c.what;
        // An absent property converts to false, so a reply carrying only an error passes too.
        EXPECT_FALSE ((bool) reply[prop::ok]) << c.what;
    }

    const auto failed = process.call (loadRequest (missing), timeout::load);
    ASSERT_TRUE (failed.isValid());
    EXPECT_FALSE ((bool) failed[prop::ok]);
    EXPECT_TRUE (failed[prop::error].toString().isNotEmpty());
}

TEST_F (Worker, RefusesABlockFileShorterThanTheLayout)
{
    // Same path as the file from SetUp(), now four bytes short; it has to be replaced before the
    // load request names it.
    makeBlockFile (block::totalBytes - 4);
    const auto reply = process.call (loadRequest (testPlugin()), timeout::load);
    ASSERT_TRUE (reply.isValid());
    EXPECT_EQ (reply[prop::error].toString(), "The sandbox couldn't connect its audio path.");

    // The plug-in itself loaded and answers.
    const auto state = process.call (juce::ValueTree (msg::getState), timeout::request);
    // Without a plug-in this request is answered with "No plugin is loaded.", so ok here shows
    // that a load can report an error and still leave its plug-in in place.
    EXPECT_TRUE ((bool) state[prop::ok]);
}

TEST_F (Worker, LoadsOnceAndRefusesASecondLoadWhileItsAudioRuns)
{
    const auto reply = process.call (loadRequest (testPlugin()), timeout::load);
    ASSERT_TRUE ((bool) reply[prop::ok]) << reply[prop::error].toString();
    EXPECT_EQ ((int) reply[prop::inputs], 2);
    EXPECT_EQ ((int) reply[prop::outputs], 2);
    // Side channels are counted apart from the two main inputs, and their number is reported even
    // while sideOn is false.
    EXPECT_EQ ((int) reply[prop::side], 2);
    EXPECT_FALSE ((bool) reply[prop::sideOn]);
    EXPECT_EQ ((int) reply[prop::latency], 0);

    const auto unknown = process.call (juce::ValueTree ("noSuchRequest"), timeout::request);
    ASSERT_TRUE (unknown.isValid());
    EXPECT_EQ (unknown.getNumProperties(), 1) << "an unknown request gets only its id back";

    // The same request that succeeded above, so it is refused for the worker's state and not its
    // content. The answer also shows that the unknown request did no harm.
    const auto again = process.call (loadRequest (testPlugin()), timeout::load);
    ASSERT_TRUE (again.isValid());
    EXPECT_FALSE ((bool) again[prop::ok]);
    EXPECT_EQ (again[prop::error].toString(), "The sandbox already hosts a plugin.");
}

TEST_F (Worker, MonoChainGetsAMonoPluginAndTooManyChannelsAreRefused)
{
    // Asking for one output brings the inputs down to one as well; the default request for two
    // gives 2 and 2.
    const auto mono = process.call (loadRequest (testPlugin(), 1), timeout::load);
    ASSERT_TRUE ((bool) mono[prop::ok]) << mono[prop::error].toString();
    EXPECT_EQ ((int) mono[prop::inputs], 1);
    EXPECT_EQ ((int) mono[prop::outputs], 1);

    auto description = testPlugin();
    // A child process copies the environment when it starts, so both variables must be set before
    // launch(). The fixture's worker is already running and wouldn't see them, hence a second one.
    ScopedEnv wide ("PONDERA_TEST_PLUGIN_CHANNELS", "18");
    ScopedEnv fixed ("PONDERA_TEST_PLUGIN_FIXED_LAYOUT", "1");
    SandboxProcess other;
    juce::String error;
    ASSERT_TRUE (other.launch (error)) << error;
    // The request is built from the fixture's token, so it names the same block file and semaphore
    // as the first worker's.
    const auto refused = other.call (loadRequest (description, 0), timeout::load);
    ASSERT_TRUE (refused.isValid());
    EXPECT_EQ (refused[prop::error].toString(), description.name + " needs more channels than Pondera supports.");
}
