// A folder goes to the file manager as one argument, never through a shell.

#include "platform/FileManager.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// PATH holds only the test's own bin folder during the call, so the xdg-open found there is the
// script below, which records what reached it.
TEST (FileManager, AFolderNameIsNeverRunAsACommand)
{
    const auto root = testing_support::makeTempFolder ("opener");
    const auto bin = root.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto said = root.getChildFile ("argument");
    // A stand-in opener that writes down the arguments it was given.
    const auto opener = bin.getChildFile ("xdg-open");
    // A path passed whole gives "1|" and the path, while one split at its spaces would give a
    // higher count.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + said.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const auto trap = root.getChildFile ("pwned");
    // A shell reading this name would run touch and create the trap. The trap's path brings
    // slashes along, so createDirectory makes nested folders.
    const auto folder = root.getChildFile ("Sunday $(touch " + trap.getFullPathName() + ") \"`id`\"; x");
    ASSERT_TRUE (folder.createDirectory());

    // Copied before setenv, which may invalidate the pointer getenv returned.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
    const bool started = platform::showInFileManager (folder);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    // Asserted only once PATH is back, because a failed ASSERT leaves the test at once.
    ASSERT_TRUE (started);

    // The shell creates the file before printf fills it, so existence alone is not enough.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return said.existsAsFile() && said.getSize() > 0; }, 5000));
    EXPECT_EQ (said.loadFileAsString(), "1|" + folder.getFullPathName());
    EXPECT_FALSE (trap.exists());
}

TEST (FileManager, AMissingOpenerIsReportedNotThrown)
{
    const auto empty = testing_support::makeTempFolder ("noopener");
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);
    const bool started = platform::showInFileManager (empty);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    EXPECT_FALSE (started);
}
