#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace cindral::reading
{
/** Where a file named as it is shown really is. A name that is not clean
    UTF-8 (a file on a stick written by another system) reaches the
    application repaired, each ill-formed part shown as U+FFFD, and that name
    names no file. Each part of the path that holds U+FFFD is looked up among
    its folder's entries, read as bytes, as the one entry whose repaired name
    it is. The real path as bytes, or empty when the file is missing, the
    name names a file as it is, or more than one entry repairs to it. */
std::string outsidePathOf (const juce::File& file);
} // namespace cindral::reading
