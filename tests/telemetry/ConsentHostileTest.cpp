// "privacy.json" is shared by every product of the maker and may be cut
// short by a crash or edited by hand: hostile content reads as unanswered
// (or as the field's default), and the next answer replaces it whole.

#include "TelemetryFixture.h"

#include <chrono>

using namespace halvo::telemetry;
using telemetry_testing::TelemetryTest;

class ConsentHostileTest : public TelemetryTest {};

TEST_F (ConsentHostileTest, HostileFilesReadAsUnansweredQuickly)
{
    const juce::String hostile[] {
        "{\"usage\": true, \"a\": " + juce::String::repeatedString ("[", 70000) + juce::String::repeatedString ("]", 70000) + "}",
        "{\"usage\": true, \"policyVersion\": " + juce::String::repeatedString ("9", 400) + "}",
        "{\"usage\": true, \"policyVersion\": 1e" + juce::String::repeatedString ("9", 40) + "}",
        "{\"usage\": true, \"deviceId\": \"" + juce::String::repeatedString ("x", 70000) + "\"}",
    };
    for (const auto& text : hostile)
    {
        write (consentFile(), text);
        const auto start = std::chrono::steady_clock::now();
        const auto consent = readConsent();
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
        EXPECT_FALSE (consent.answered) << text.substring (0, 80);
        EXPECT_FALSE (consent.usage);
    }

    // The last hostile file is still there: an answer replaces it whole.
    writeConsent (true, false);
    const auto consent = readConsent();
    EXPECT_TRUE (consent.answered);
    EXPECT_TRUE (consent.usage);
    EXPECT_EQ (consent.deviceId.length(), 36);
}

TEST_F (ConsentHostileTest, APolicyVersionThatIsNoIntegerReadsAsZero)
{
    for (const char* value : { "1e300", "-1e300", "2147483648", "1.5e10", "\"x\"" })
    {
        write (consentFile(), juce::String ("{\"usage\": true, \"policyVersion\": ") + value + "}");
        const auto consent = readConsent();
        EXPECT_TRUE (consent.answered) << value;
        EXPECT_EQ (consent.policyVersion, 0) << value;
    }
    write (consentFile(), "{\"policyVersion\": \"3\"}");
    EXPECT_EQ (readConsent().policyVersion, 3) << "text converts the usual way";
}
