// One OSC message from a desk (a reply, a meter, a discovery answer): any
// bytes are decoded; what is taken holds only well-formed text, reads as a
// value the way the drivers read it, and encodes to a message that decodes
// to itself.

#include "fuzz/FuzzSupport.h"

#include "desk/OscCodec.h"
#include "desk/OscMessage.h"
#include "reading/Utf8.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool same (const cindral::wing::osc::Message& a, const cindral::wing::osc::Message& b)
{
    if (a.address != b.address || a.args.size() != b.args.size())
        return false;
    for (size_t k = 0; k < a.args.size(); ++k)
    {
        const auto& x = a.args[k];
        const auto& y = b.args[k];
        if (x.type != y.type)
            return false;
        if (x.type == 'i' && x.i != y.i)
            return false;
        if (x.type == 'f' && std::memcmp (&x.f, &y.f, sizeof (float)) != 0)
            return false;
        if (x.type == 's' && x.s != y.s)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    namespace osc = cindral::wing::osc;
    osc::Message message;
    if (! osc::decode (data, size, message))
        return 0;

    if (! cindral::reading::isCleanUtf8 (message.address))
        std::abort();
    for (const auto& arg : message.args)
        if (arg.type == 's' && ! cindral::reading::isCleanUtf8 (arg.s))
            std::abort();

    (void) message.asInt (-1);
    (void) osc::replyText (message);

    const auto encoded = osc::encode (message);
    osc::Message again;
    if (! osc::decode (encoded.getData(), encoded.getSize(), again) || ! same (message, again))
        std::abort();
    return 0;
}
