/*
 * Checks the embedded page first as plain text, for its size, its shape and the absence of strings
 * that would load or inject content, and then through a running server, whose replies must equal
 * that text byte for byte.
 */
#include "remote/RemotePage.h"

#include "tests/remote/RemoteServerFixture.h"

#include <gtest/gtest.h>

namespace remote_test
{
namespace
{
TEST (RemotePage, OneSelfContainedDocumentWithinItsBudget)
{
    const auto page = cindral::remotePageText();
    // The budget is 65536 bytes, counted in UTF-8 as the page is sent, not in characters.
    const auto bytes = page.getNumBytesAsUTF8();
    EXPECT_LE (bytes, 64u * 1024u) << "the page loads at once over a venue's Wi-Fi";
    EXPECT_TRUE (page.startsWith ("<!DOCTYPE html>"));
    EXPECT_TRUE (page.trimEnd().endsWith ("</html>"));
    EXPECT_TRUE (page.contains ("<title>Pondera Remote</title>"));

    // Nothing that would make the phone fetch anything but the API.
    for (const char* outside : { "http:", "https:", " src=", "<link", "@import", "url(", "//fonts", "innerHTML",
                                 "insertAdjacentHTML", "document.write", "eval(" })
        EXPECT_FALSE (page.contains (outside)) << outside;
}

class RemotePageServed : public RemoteServerFixture {};

TEST_F (RemotePageServed, TheEmbeddedPageAtBothAddresses)
{
    const auto page = cindral::remotePageText().toStdString();
    for (const char* path : { "/", "/index.html" })
    {
        // With an empty PIN argument no PIN header is sent, so the page must come without one.
        const auto reply = get (path, "");
        EXPECT_EQ (reply.status, 200) << path;
        EXPECT_EQ (reply.header ("content-type"), "text/html; charset=utf-8");
        EXPECT_EQ (reply.body, page) << path;
    }
}
} // namespace
} // namespace remote_test
