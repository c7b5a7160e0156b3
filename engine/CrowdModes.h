#pragma once

namespace cindral
{
/** What the crowd mics do. Stored files (sessions, scenes) keep the numbers:
    0 follow (dip while the key is open), 1 hold (stay where they are), 2 up
    (no dipping). */
enum class CrowdMode : int
{
    follow = 0,
    hold = 1,
    up = 2,
};

/** A stored or chosen number as a mode; out of range numbers take the nearest. */
constexpr CrowdMode crowdModeFromNumber (int number) noexcept
{
    return number <= 0 ? CrowdMode::follow : (number == 1 ? CrowdMode::hold : CrowdMode::up);
}

constexpr int storedNumber (CrowdMode mode) noexcept { return static_cast<int> (mode); }

/** Where a crowd learn is: the message thread starts it, the audio thread
    finishes it, the message thread collects it. */
enum class LearnState : int
{
    idle = 0,
    learning = 1,
    finished = 2,
};

constexpr int storedNumber (LearnState state) noexcept { return static_cast<int> (state); }
} // namespace cindral
