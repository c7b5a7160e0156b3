#pragma once

#include "AppRunSupport.h"
#include "JackSupport.h"

#include <gtest/gtest.h>

#include <optional>

/** A test of the running application on a JACK server of its own (two
    channels). Skipped only without a display; a missing jackd or a server
    that never answers fails it. */
class JackServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE (juce::File ("/usr/bin/jackd").existsAsFile()) << "jackd2 is missing: run tools/install-deps.sh";
        server.emplace (2);
        ASSERT_TRUE (server->waitUntilReady (jackServerStartMs)) << "jackd did not start";
    }

    std::optional<JackServer> server;
};
