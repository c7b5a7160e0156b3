#pragma once

#include "reading/Refusal.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The one way in for files and messages from outside: session files that
    travel on USB sticks, presets in a shared folder, settings and consent
    files a crash may have cut short, bodies from the network. Input is
    refused before JUCE's parsers see it when it is larger than its kind
    ever is, not clean UTF-8, nested deeper than its kind's limit, or (for
    XML) holds constructs our files never have. Callers give the refusal
    their own clear message, or skip the thing, and change nothing.
    An XML attribute named "base64:..." (a binary ValueTree property) whose
    length prefix its text cannot carry is dropped from the parsed element. */
namespace cindral::reading
{
/** What one kind of input may be. */
struct Limits
{
    size_t maxBytes;
    int maxDepth;
    /** XML only: what JUCE's reader may copy for the character references
        of one attribute value, in characters (see scanXml); 0 for no limit. */
    size_t maxEntityWork = 0;
};

namespace limits
{
    // A session holds every plug-in state of the show in base64.
    inline constexpr Limits session { 256u << 20, 64 };
    inline constexpr Limits chainPreset { 64u << 20, 64 };
    // The device routing setting: 24 entries of 139 elements, about 300 KB.
    inline constexpr Limits routingMemory { 4u << 20, 64 };
    // A desk's original routing: a WING's is the larger, about 60 KB, three levels.
    inline constexpr Limits deskOriginal { 4u << 20, 16 };
    // The user settings file: the plug-in list is its largest value, written
    // as elements; attribute values are names, paths and short lists, with a
    // reference for each quote, ampersand, line break or non-ASCII character
    // (which JUCE's reader, as built here, reads in time linear in the value).
    inline constexpr Limits settings { 64u << 20, 64 };
    inline constexpr Limits consent { 64u << 10, 32 };
    // Telemetry's own files: a session summary, a crash report, a queue line.
    inline constexpr Limits telemetryFile { 1u << 20, 32 };
    // Real actions are a few dozen bytes.
    inline constexpr Limits actionBody { 8192, 32 };
} // namespace limits

/** A parsed XML document, or why there is none. */
struct Xml
{
    std::unique_ptr<juce::XmlElement> element;
    Refusal refusal = Refusal::missing;
};

/** A parsed JSON value, or why there is none (the value is then void). */
struct Json
{
    juce::var value;
    Refusal refusal = Refusal::missing;
};

Xml xmlFromBytes (const char* data, size_t size, const Limits& limits);
Xml xmlFromText (const juce::String& text, const Limits& limits);
/** Reads at most limits.maxBytes: a larger file is refused without reading it. */
Xml xmlFromFile (const juce::File& file, const Limits& limits);

/** JSON documents are an object or an array at the top, as juce::JSON::parse reads them. */
Json jsonFromBytes (const char* data, size_t size, const Limits& limits);
Json jsonFromText (const juce::String& text, const Limits& limits);
Json jsonFromFile (const juce::File& file, const Limits& limits);

/** True for a JSON object (JUCE's DynamicObject that is not an array). */
bool isObject (const juce::var& value);

/** The number of bytes text holds, whatever they are. */
size_t rawLength (const juce::String& text);
} // namespace cindral::reading
