#pragma once

#include "engine/ChannelFlags.h"
#include "engine/FocusRoles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace cindral::focusmenu
{
/** What the strip's focus menu shows: the clicked channel's settings and the
    session's, read when it opens. */
struct State
{
    juce::String channelName;
    int targets = 1;          ///< channels the choice applies to
    focus::Role focus = focus::Role::automatic;   ///< the channel's own choice
    focus::Role autoRole = focus::Role::other;    ///< the role its name suggests
    CrowdKey crowdKey = CrowdKey::automatic;
    bool speech = false;      ///< an automatic key would key the crowd
    float crowdDepthDb = 10.0f;
    float crowdLiftDb = 0.0f;
    bool focusOn = true;
    float focusLeadDb = 5.0f;
    float focusVoicesDb = 3.0f;
    int crowdMode = 0;
    float crowdThresholdDb = -40.0f;
    float crowdHoldMs = 1500.0f;
};

/** The item ids other than the roles' (1 + the role's stored number: 1-7),
    the lead dips (100 + dB) and the voice dips (200 + dB). */
enum Id
{
    focusOnId = 20,
    crowdKeyAuto = 300,
    crowdKeyYes = 301,
    crowdKeyNo = 302,
    modeBase = 310,       ///< + crowd mode 0..2
    depthBase = 320,      ///< + index into the depths
    liftBase = 330,       ///< + index into the lifts
    thresholdBase = 340,  ///< + index into the thresholds
    holdBase = 350,       ///< + index into the holds
    learnRoom = 399
};

juce::PopupMenu build (const State& state);

/** What one chosen id sets. */
struct Choice
{
    enum class Setting
    {
        none,
        role,
        learn,
        crowdKey,
        depth,
        lift,
        focusOn,
        crowdMode,
        threshold,
        holdMs,
        leadDip,
        voicesDip
    };
    Setting setting = Setting::none;
    float value = 0.0f;
};

Choice choiceFor (int id);

/** The speaking threshold a room learn sets from the loudest level it heard:
    6 dB above it, whole dB (halves away from zero), within -60..-15; none
    when nothing came through (below -80 dB). */
std::optional<int> learnedThreshold (float learnedDb);
} // namespace cindral::focusmenu
