#pragma once

namespace cindral
{
/** Whether a channel's sound keys the crowd mics down. Stored files (sessions,
    scenes) keep the numbers: -1 automatic (a speaking lead does), 0 no, 1 yes. */
enum class CrowdKey : int
{
    automatic = -1,
    no = 0,
    yes = 1,
};
} // namespace cindral
