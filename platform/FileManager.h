#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Opens a folder in the desktop's file manager (xdg-open, found on PATH).

    The path goes to the opener as one argument of its own, never through a
    shell: a folder named after a session may hold "$(...)", quotes or
    semicolons, and JUCE's own reveal on Linux builds an "sh -c" command line
    from it. The opener runs detached and is reaped when it ends. False when
    it could not be started. */
bool showInFileManager (const juce::File& folder);
} // namespace platform
