#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** The built-in default base address of the maker's telemetry service. The
    ".invalid" top-level domain is reserved and never resolves, so a build
    that was not given a real address sends nothing anywhere. The route is
    passed as the query parameter "r". */
inline constexpr const char* defaultServiceAddress = "https://telemetry.halvo-audio.invalid/api/index.php?r=";

/** How long an upload may wait for the connection, and for the reply to move
    on, before it gives up. */
inline constexpr int defaultUploadTimeoutMs = 5000;

/** The base address uploads go to: HALVO_CONNECT_SERVER when set and not
    empty, else the configured address (see setServiceAddress). */
juce::String serviceAddress();

/** Sets the base address that is used when HALVO_CONNECT_SERVER is not set;
    empty restores defaultServiceAddress. */
void setServiceAddress (const juce::String& baseAddress);

/** The connection and reply time-out of an upload, in milliseconds. */
int uploadTimeoutMs();
void setUploadTimeoutMs (int milliseconds);
} // namespace halvo::telemetry
