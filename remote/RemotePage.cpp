/*
 * Joins the embedded head, body and script of the remote's web page into one string, reading each
 * as UTF-8 by its stored byte count.
 */
#include "remote/RemotePage.h"

#include "PonderaRemotePage.h"

namespace cindral
{
namespace
{
    juce::String text (const char* data, int size)
    {
        return juce::String::fromUTF8 (data, size);
    }
}

juce::String remotePageText()
{
    return text (PonderaRemotePage::head_html, PonderaRemotePage::head_htmlSize)
         + text (PonderaRemotePage::body_html, PonderaRemotePage::body_htmlSize)
         + text (PonderaRemotePage::script_js, PonderaRemotePage::script_jsSize);
}
} // namespace cindral
