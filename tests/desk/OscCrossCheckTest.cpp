// Our codec against an independent OSC implementation (liblo's command-line
// tools): what oscsend writes we decode, and what we encode oscdump reads.

#include "desk/OscCodec.h"
#include "platform/OwnPort.h"

#include <gtest/gtest.h>

using namespace cindral::wing::osc;

namespace
{
// Looks only in /usr/bin, the directory from which the tests start the tools, so a copy elsewhere
// on the PATH counts as missing and the test is skipped.
bool haveTool (const char* name)
{
    return juce::File ("/usr/bin").getChildFile (name).existsAsFile();
}

/** The raw datagram oscsend writes for one message. */
juce::MemoryBlock oscsendBytes (const juce::StringArray& messageArgs)
{
    // The "-" stands where a destination would go, and the datagram is then collected from the
    // child's standard output.
    juce::StringArray command { "/usr/bin/oscsend", "-" };
    command.addArray (messageArgs);
    juce::ChildProcess child;
    juce::MemoryBlock out;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return out;
    juce::MemoryOutputStream stream (out, false);
    char buffer[1024];
    for (;;)
    {
        const int got = child.readProcessOutput (buffer, sizeof (buffer));
        // A count of zero or less means that the pipe has nothing more to give, so the loop ends
        // there.
        if (got <= 0)
            break;
        stream.write (buffer, (size_t) got);
    }
    child.waitForProcessToFinish (5000);
    return out;
}

// The probe socket gives up the port when it goes out of scope, so oscdump can bind the same
// number. A failed bind yields -1, which the caller's check for a port above 0 turns into a test
// failure.
int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    return platform::bindToOwnPort (probe, "127.0.0.1") ? probe.getBoundPort() : -1;
}
} // namespace

TEST (OscCrossCheck, DecodesWhatOscsendWrites)
{
    if (! haveTool ("oscsend"))
        GTEST_SKIP() << "liblo-tools is not installed";

    // T and F carry their value in the type tag alone, so their two command line places are filled
    // with empty strings. They decode as the integers 1 and 0.
    const auto bytes = oscsendBytes ({ "/ch/7/in/conn/grp", "sifsTF", "LCL", "-12", "4.5", "Keys L", "", "" });
    Message m;
    ASSERT_TRUE (decode (bytes.getData(), bytes.getSize(), m));
    EXPECT_EQ (m.address, "/ch/7/in/conn/grp");
    ASSERT_EQ (m.args.size(), 6u);
    EXPECT_EQ (m.args[0].s, "LCL");
    EXPECT_EQ (m.args[1].i, -12);
    EXPECT_EQ (m.args[2].f, 4.5f);
    EXPECT_EQ (m.args[3].s, "Keys L");
    EXPECT_EQ (m.args[4].i, 1);
    EXPECT_EQ (m.args[5].i, 0);

    // Decoding and encoding again gives oscsend's bytes back (T and F aside).
    const auto plain = oscsendBytes ({ "/io/altsw", "isf", "1", "USB", "0.25" });
    // The message still holds six arguments from the first datagram. Decoding has to replace them,
    // or the encoding below would not match.
    ASSERT_TRUE (decode (plain.getData(), plain.getSize(), m));
    EXPECT_EQ (encode (m), plain);

    const auto query = oscsendBytes ({ "/io/altsw" });
    Message empty;
    empty.address = "/io/altsw";
    EXPECT_EQ (encode (empty), query);
}

TEST (OscCrossCheck, OscdumpReadsWhatWeEncode)
{
    if (! haveTool ("oscdump"))
        GTEST_SKIP() << "liblo-tools is not installed";

    const int port = freeUdpPort();
    ASSERT_GT (port, 0);
    const auto dumpFile = juce::File::createTempFile (".txt");

    juce::ChildProcess dump;
    // With exec, oscdump takes the shell's place in the process, so kill() further down ends
    // oscdump itself and not just a shell around it.
    ASSERT_TRUE (dump.start (juce::StringArray { "/bin/sh", "-c", "exec /usr/bin/oscdump -L " + juce::String (port) + " > '"
                                                                       + dumpFile.getFullPathName() + "'" },
                             0));

    juce::DatagramSocket socket (false);
    ASSERT_TRUE (socket.bindToPort (0, "127.0.0.1"));
    auto send = [&] (const Message& m) {
        const auto bytes = encode (m);
        socket.write ("127.0.0.1", port, bytes.getData(), (int) bytes.getSize());
    };

    // oscdump needs a moment to bind: probe until it shows up.
    Message probe;
    probe.address = "/probe";
    bool ready = false;
    // Up to 1000 rounds of 20 ms allow at least 20 seconds. Several probes may be printed, hence
    // the filter on "/probe" later.
    for (int k = 0; k < 1000 && ! ready; ++k)
    {
        send (probe);
        juce::Thread::sleep (20);
        ready = dumpFile.loadFileAsString().contains ("/probe");
    }
    ASSERT_TRUE (ready);

    Message m;
    m.address = "/ch/12/name";
    m.args = { Arg::text ("Lead Vox"), Arg::integer (-3), Arg::real (0.75f), Arg::text ("abcd") };
    send (m);
    Message query;
    query.address = "/io/in/USB/3/mode";
    send (query);

    juce::StringArray lines;
    for (int k = 0; k < 1000; ++k)
    {
        lines = juce::StringArray::fromLines (dumpFile.loadFileAsString().trim());
        // The query was sent last, so its line marks the end of the output.
        if (lines.joinIntoString ("\n").contains ("/io/in/USB/3/mode"))
            break;
        juce::Thread::sleep (20);
    }
    // The lines are already in memory. Cleaning up before the ASSERT_EQ below keeps an early
    // return from leaving the process or the file behind.
    dump.kill();
    dumpFile.deleteFile();

    // Drops everything up to and including the first space, which removes the time printed in
    // front of the address.
    auto withoutTime = [] (const juce::String& line) { return line.fromFirstOccurrenceOf (" ", false, false); };
    juce::StringArray seen;
    for (const auto& line : lines)
        if (! line.contains ("/probe"))
            seen.add (withoutTime (line));

    ASSERT_EQ (seen.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_EQ (seen[0], "/ch/12/name sifs \"Lead Vox\" -3 0.750000 \"abcd\"");
    EXPECT_EQ (seen[1], "/io/in/USB/3/mode");
}
