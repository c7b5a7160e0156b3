#include "remote/RemotePage.h"

namespace cindral
{
namespace
{
    // The head: metadata and style, up to and including the opening of the body.
    const char* const pageHead =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Pondera</title></head><body>\n";

    // The body markup.
    const char* const pageBody =
        "<main id=\"app\"><h1>Pondera</h1></main>\n";

    // The script, closing the document.
    const char* const pageScript =
        "<script></script>\n"
        "</body></html>\n";
}

juce::String remotePageText()
{
    return juce::String::fromUTF8 (pageHead) + juce::String::fromUTF8 (pageBody)
         + juce::String::fromUTF8 (pageScript);
}
} // namespace cindral
