#pragma once

/** Which of the UI timer's heavier jobs a tick does. The timer counts its
    ticks from 1; every tick does the cheap work (layout check, meters, glide,
    activity), and the rest is spread over the counter so that no tick does
    all of it. */
namespace cindral::ticks
{
struct Work
{
    bool liveModel = false;        ///< the live model for the remote and the volunteer view
    bool focusRoles = false;
    bool recordingStatus = false;
    bool sidechainKeys = false;
    bool tenth = false;            ///< plug-in health, insert slots, slot rows, main section, status line and routing mode
    bool welcomeRefresh = false;   ///< the start page's data, while the start page meters
    bool autosave = false;
};

/** The work of tick number `tick` (1 for the first tick). */
constexpr Work workFor (int tick) noexcept
{
    Work w;
    w.liveModel = tick % 3 == 0;
    w.focusRoles = tick % 10 == 0;
    w.recordingStatus = tick % 10 == 5;
    w.sidechainKeys = tick % 5 == 2;
    w.tenth = tick % 10 == 0;
    w.welcomeRefresh = tick % 30 == 0;
    w.autosave = tick % 3600 == 0;
    return w;
}
} // namespace cindral::ticks
