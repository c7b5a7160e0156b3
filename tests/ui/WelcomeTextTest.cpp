/*
 * Checks the helpers behind the welcome screen's texts and backdrop, which turn numbers and times
 * into words, positions or hashes. The current time is passed in by the caller, so fixed dates can
 * probe the edges. Names of days and months are formatted by the same JUCE call on both sides,
 * which keeps the expectations independent of the system's language.
 */
#include "ui/WelcomeView.h"
#include "ui/welcome/WelcomeText.h"
#include "ui/welcome/WelcomeBackdrop.h"

#include <gtest/gtest.h>

namespace
{
using namespace cindral::welcome;

// Takes the month as 1 to 12, while juce::Time counts from 0, hence the subtraction. The last
// argument makes it local time, so day borders fall at local midnight.
juce::Time local (int year, int month1, int day, int hour = 12, int minute = 0)
{
    return juce::Time (year, month1 - 1, day, hour, minute, 0, 0, true);
}

TEST (WelcomeText, LatencyGradesAtTheirEdges)
{
    struct Case { double ms; int level; const char* verdict; };
    // Each limit belongs to the slower grade: 3.99 ms is still great, 4.0 is not. Zero or less
    // means no device and shares level 0 with the best grade, so the verdict is what tells them
    // apart.
    const Case cases[] { { 0.0, 0, "no audio device" }, { -3.0, 0, "no audio device" }, { 0.1, 0, "great for live" },
                         { 3.99, 0, "great for live" }, { 4.0, 1, "fine for speech" }, { 7.99, 1, "fine for speech" },
                         { 8.0, 2, "too slow for in-ears" }, { 40.0, 2, "too slow for in-ears" } };
    for (const auto& c : cases)
    {
        const auto grade = gradeLatency (c.ms);
        EXPECT_EQ (grade.level, c.level) << c.ms;
        EXPECT_EQ (grade.verdict, c.verdict) << c.ms;
    }
}

TEST (WelcomeText, ChannelsWithSoundCountOnlyTheLastOneAndAHalfSeconds)
{
    const double now = 100000.0;
    // The list holds the time of each channel's last sound, with 0 for none. In the longer list
    // below, now and now - 1499 count, while an age of exactly 1500 ms is already too old.
    EXPECT_EQ (channelsWithSound ({}, now), 0);
    EXPECT_EQ (channelsWithSound ({ 0.0, now, now - 1499.0, now - 1500.0, now - 60000.0 }, now), 2)
        << "never, now, just inside, exactly 1.5 s, long ago";
}

TEST (WelcomeText, LevelPositionFollowsTheMeterCurveAndShowsNothingAtTheBottom)
{
    EXPECT_EQ (levelPosition (0.0f), 0.0f);
    EXPECT_EQ (levelPosition (-1.0f), 0.0f);
    EXPECT_EQ (levelPosition (0.00001f), 0.0f);
    EXPECT_NEAR (levelPosition (0.001f), 0.0f, 1e-6) << "-60 dB is the bottom of the curve";
    EXPECT_EQ (levelPosition (0.0005f), 0.0f) << "below -60 dB";
    // The curve is not a straight line in dB: the 20 dB from -40 to -20 add 0.25, the last 20 dB
    // up to full scale add 0.55.
    EXPECT_NEAR (levelPosition (0.01f), 0.2f, 1e-4) << "-40 dB";
    EXPECT_NEAR (levelPosition (0.1f), 0.45f, 1e-4) << "-20 dB";
    EXPECT_EQ (levelPosition (1.0f), 1.0f);
    EXPECT_EQ (levelPosition (4.0f), 1.0f) << "over full scale is clamped";
}

TEST (WelcomeText, NameHashFoldsEveryCharacterAndWraps)
{
    EXPECT_EQ (nameHash (""), 0);
    EXPECT_EQ (nameHash ("a"), 97 % 97);
    // 31 x 97 + 98 = 3105, and 3105 % 97 = 1. The single "a" gives 0 like the empty name, so 0
    // does not mean that the name is empty.
    EXPECT_EQ (nameHash ("ab"), (31 * 97 + 98) % 97);
    // A long name overflows 32 bits; the wrapped value may be negative and keeps its sign.
    std::int32_t s = 0;
    const juce::String longName ("Sunday service with the full band and choir.pondera");
    // The sum is kept unsigned because signed overflow is undefined in C++. The cast back to 32
    // signed bits gives the sign that % then keeps.
    for (auto ch : longName.toStdString())
        s = (std::int32_t) (31u * (std::uint32_t) s + (std::uint32_t) (unsigned char) ch);
    EXPECT_EQ (nameHash (longName), s % 97);
    EXPECT_EQ (nameHash ("zzzzzzzzzzzzzzzz"), nameHash ("zzzzzzzzzzzzzzzz"));
}

TEST (WelcomeText, WhenTextTable)
{
    const auto now = local (2026, 3, 18, 15, 30); // a Wednesday
    struct Case { juce::Time when; juce::Time now; juce::String expected; };
    // Days are told apart by the calendar, not by 24 hours: 23:59 on the 17th is under 16 hours
    // back and still "Yesterday", even across New Year. Six days back gives the weekday, eight the
    // day and month, and another year the month and year. A zero time gives no text.
    const Case cases[] {
        { juce::Time (0), now, "" },
        { local (2026, 3, 18, 9, 5), now, "Today at 9:05 AM" },
        { local (2026, 3, 18, 0, 1), now, "Today at 12:01 AM" },
        { local (2026, 3, 17, 23, 59), now, "Yesterday" },
        { local (2025, 12, 31, 22, 0), local (2026, 1, 1, 8, 0), "Yesterday" },
        { local (2026, 3, 12, 16, 0), now, local (2026, 3, 12).formatted ("%A") },
        { local (2026, 3, 10, 16, 0), now, "10 " + local (2026, 3, 10).formatted ("%b") },
        { local (2026, 3, 5, 16, 0), now, "5 " + local (2026, 3, 5).formatted ("%b") },
        { local (2025, 12, 1, 16, 0), now, local (2025, 12, 1).formatted ("%b") + " 2025" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (whenText (c.when, c.now), c.expected) << c.when.toString (true, true);
    EXPECT_EQ (cindral::WelcomeView::whenText (local (2026, 3, 17), now), "Yesterday");
}

TEST (WelcomeText, TimeOfDayWordChangesOnTheHour)
{
    struct Case { int hour; const char* word; };
    // The words change at 5, 12, 17 and 22 o'clock, and NIGHT runs on past midnight until 5.
    const Case cases[] { { 0, "NIGHT" }, { 4, "NIGHT" }, { 5, "MORNING" }, { 11, "MORNING" }, { 12, "AFTERNOON" },
                         { 16, "AFTERNOON" }, { 17, "EVENING" }, { 21, "EVENING" }, { 22, "NIGHT" }, { 23, "NIGHT" } };
    for (const auto& c : cases)
        EXPECT_EQ (timeOfDayWord (c.hour), c.word) << c.hour;

    // At 4:59 the line still says NIGHT but already carries the new calendar day. The day number
    // has no leading zero.
    const auto line = dateLine (local (2026, 3, 5, 4, 59));
    EXPECT_TRUE (line.startsWith (local (2026, 3, 5).formatted ("%A").toUpperCase() + " NIGHT ")) << line;
    EXPECT_TRUE (line.endsWith (" 5 " + local (2026, 3, 5).formatted ("%B").toUpperCase())) << line;
    EXPECT_TRUE (dateLine (local (2026, 3, 5, 5, 0)).contains (" MORNING "));
}

TEST (WelcomeText, SessionDetail)
{
    const auto now = local (2026, 3, 18, 15, 30);
    // The separator is not ASCII, so its bytes are marked as UTF-8 for juce::String.
    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    EXPECT_EQ (sessionDetail ("", 1, 0, 0, now), "1 channel");
    // The channel count is shown even at 0. An empty scene name, no scenes or a zero time drop out
    // together with their separator.
    EXPECT_EQ (sessionDetail ("", 0, 0, 0, now), "0 channels");
    EXPECT_EQ (sessionDetail ("Sermon", 24, 1, 0, now), "Scene: Sermon" + dot + "24 channels" + dot + "1 scene");
    EXPECT_EQ (sessionDetail ("", 2, 5, local (2026, 3, 17).toMilliseconds(), now), "2 channels" + dot + "5 scenes" + dot + "Yesterday");
}

TEST (WelcomeBackdropHash, IsTheFractionOfTheScaledSine)
{
    for (double n : { 1.0, 101.0, 369.0 })
    {
        const double h = Backdrop::hash (n);
        EXPECT_GE (h, 0.0);
        EXPECT_LT (h, 1.0);
        const double x = std::sin (12.9898 * n) * 43758.5453;
        // floor, unlike cutting off the decimals, keeps the result in 0 to 1 for a negative sine
        // too: -0.3 becomes 0.7.
        EXPECT_DOUBLE_EQ (h, x - std::floor (x));
    }
}
} // namespace
