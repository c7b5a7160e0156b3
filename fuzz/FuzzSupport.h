#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** What the fuzz targets share: a scratch folder of this process, and the
    fuzzer's bytes as text where a reader takes text. */
namespace fuzz_support
{
/** A folder of this process under the temporary folder, made on first use
    (also the maker support folder, so that no target touches real files). */
juce::File scratch();

/** Replaces a scratch file's content with the bytes; the file. */
juce::File writeScratch (const juce::String& name, const std::uint8_t* data, size_t size);

/** The bytes as a juce::String when they are clean UTF-8: text the
    application holds has always been through a decoder. */
bool asText (const std::uint8_t* data, size_t size, juce::String& text);

/** Creates the message manager once, on the fuzzing thread, for code that
    posts change messages (nothing dispatches them). */
void needMessageManager();
} // namespace fuzz_support
