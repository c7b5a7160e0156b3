#pragma once

#include "GTestPrinters.h"

#include "desk/WingLink.h"
#include "tools/deskstandin/WingTable.h"

#include <gtest/gtest.h>

#include <memory>

/** A WING stand-in on a free loopback port, loaded with a quiet desk, and a
    link to it. */
class StandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk = std::make_unique<deskstandin::OscStandIn>();
        deskstandin::loadWing (*desk, io());
        ASSERT_TRUE (desk->start());
        link = std::make_unique<cindral::wing::Link> ("127.0.0.1", desk->controlPort());
        ASSERT_TRUE (link->open);
    }

    virtual juce::String io() const { return "USB"; }

    std::unique_ptr<deskstandin::OscStandIn> desk;
    std::unique_ptr<cindral::wing::Link> link;
};

/** Milliseconds taken by `work`. */
template <typename Work>
double millisecondsFor (Work&& work)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
