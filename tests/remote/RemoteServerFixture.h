#pragma once

#include "tests/remote/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace remote_test
{
inline constexpr const char* testPin = "4821";
inline const std::string pinHeader = std::string ("x-halvo-pin: ") + testPin;

/** Short time limits, so that waiting for a time-out costs a fraction of a second. */
inline cindral::RemoteServer::Limits shortLimits()
{
    cindral::RemoteServer::Limits limits;
    limits.readTimeoutMs = 400;
    limits.actionTimeoutMs = 400;
    limits.writeTimeoutMs = 400;
    return limits;
}

/** A running server on a real port with a scripted host and a hand-moved clock. */
class RemoteServerFixture : public ::testing::Test
{
protected:
    void SetUp() override { startServer (shortLimits()); }

    void TearDown() override { server.reset(); }

    void startServer (cindral::RemoteServer::Limits limits)
    {
        server.reset();
        server = std::make_unique<cindral::RemoteServer> (host, limits, clock.function());
        server->setPin (testPin);
        server->setPortRange (0, 0);   // any free port: no other program decides the result
        ASSERT_TRUE (server->start());
        port = server->getPort();
    }

    Reply get (const std::string& path, const std::string& pin = pinHeader, const char* from = "127.0.0.1")
    {
        return exchange (port, getRequest (path, pin), Pump::none, from);
    }

    Reply post (const std::string& body, Pump pump = Pump::messages)
    {
        return exchange (port, postAction (body, testPin), pump);
    }

    ScriptedHost host;
    ManualClock clock;
    std::unique_ptr<cindral::RemoteServer> server;
    int port = 0;
};
} // namespace remote_test
