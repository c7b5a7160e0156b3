#pragma once

#include "GTestPrinters.h"
#include "PlanTestSupport.h"

#include "desk/X32State.h"
#include "tools/deskstandin/X32Table.h"

#include <gtest/gtest.h>

/** X32 snapshots for planner tests and plan texts for comparison. */
namespace x32test
{
using namespace cindral::x32;

using plantest::changeTexts;
using plantest::texts;

/** A desk on its factory routing: every block local, every channel on its own input. */
inline DeskState factory() { return deskstandin::factoryX32(); }

/** The factory desk already routed through the computer on every block, switched to PLAY. */
inline DeskState through()
{
    auto s = factory();
    for (int b = 0; b < 4; ++b)
        s.play[(size_t) b] = 16 + b;
    s.routswitch = 1;
    return s;
}

inline void name (DeskState& s, int channel, const juce::String& text) { s.channels[(size_t) channel - 1].name = text; }
} // namespace x32test
