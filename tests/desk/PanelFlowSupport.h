#pragma once

#include "desk/DeskPanelCore.h"
#include "tests/common/TestSupport.h"
#include "tools/deskstandin/X32Table.h"

#include <gtest/gtest.h>

/** Runs the message loop until the panel rests on a page that waits for the user. */
inline void settle (cindral::deskpanel::Core& core)
{
    using cindral::deskpanel::Page;
    const auto settled = [&]
    {
        const auto p = core.page;
        return (p == Page::choose || p == Page::planning || p == Page::status || p == Page::error) && ! core.jobRunning();
    };
    ASSERT_TRUE (testing_support::pumpMessagesUntil (settled, 20000)) << "page " << (int) core.page;
    testing_support::settleMessages (20);  // nothing else is queued behind it
}

/** An X32 stand-in at a loopback address of its own, answering discovery as `name`. */
struct X32At
{
    X32At (const juce::String& address, const cindral::x32::DeskState& state, const juce::String& name = "FOH")
        : desk (deskstandin::OscStandIn::Options { 0, -1, address }), ip (address)
    {
        deskstandin::loadX32 (desk, state);
        rename (name);
        started = desk.start();
    }

    void rename (const juce::String& name) { desk.setXinfoReplies ({ { deskstandin::xinfo (ip, name, "X32"), false } }); }

    std::unique_ptr<cindral::deskpanel::Core> panel (juce::PropertiesFile& settings,
                                                     std::vector<cindral::deskpanel::Report>& reports)
    {
        auto core = std::make_unique<cindral::deskpanel::Core> (
            settings, 0, cindral::remote::make ("X32", { desk.controlPort(), false }), desk.controlPort());
        core->onReport = [&reports] (const cindral::deskpanel::Report& r) { reports.push_back (r); };
        return core;
    }

    juce::ValueTree table() const { return deskstandin::x32StateOf (desk).toTree(); }

    deskstandin::OscStandIn desk;
    juce::String ip;
    bool started = false;
};

/** Searches at `ip` and waits for the page the panel rests on. */
inline void openAndSettle (cindral::deskpanel::Core& core, const juce::String& ip, cindral::deskpanel::Page expected)
{
    core.search (ip);
    settle (core);
    ASSERT_EQ (core.page, expected) << core.title << " / " << core.detail << " / " << core.problems.joinIntoString ("; ");
}
