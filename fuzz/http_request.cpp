// One request to the phone remote as the server reads it from a connection:
// the bytes arrive in pieces of any size (the first byte picks the size),
// the head is parsed, and an action body is read the way the server reads
// it. A body the server takes is one standard JSON object or array.

#include "fuzz/FuzzSupport.h"

#include "reading/JsonScan.h"
#include "reading/JsonText.h"
#include "remote/HttpRequest.h"
#include "remote/JsonShape.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0];
    const auto* bytes = reinterpret_cast<const char*> (data + 1);
    const size_t length = size - 1;

    cindral::HttpRequestReader reader (4096);
    for (size_t at = 0; at < length;)
    {
        const auto n = std::min (piece, length - at);
        const auto progress = reader.add (bytes + at, n);
        at += n;
        if (progress == cindral::HttpRequestReader::Progress::complete)
            break;
    }

    const auto read = reader.result();
    if (read.outcome != cindral::HttpReadOutcome::request)
        return 0;

    const auto& request = read.request;
    (void) request.header ("x-halvo-pin");
    (void) request.header ("content-type");
    if (request.method != request.method.toUpperCase())
        std::abort();

    const auto body = cindral::readActionBody (request.body.data(), request.body.size());
    if (body.isVoid())
        return 0;
    if (! cindral::reading::isStrictJson (request.body.data(), request.body.size(), 32))
        std::abort();   // something loose reached the host
    const auto written = cindral::reading::toJson (body).toStdString();
    if (! cindral::reading::isStrictJson (written.data(), written.size(), 64))
        std::abort();   // the reply to it would not be JSON
    return 0;
}
