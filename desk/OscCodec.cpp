/*
 * Converts between a `Message` and the bytes of one OSC packet: a padded address, a padded tag
 * string starting with a comma, then the arguments in tag order. Numbers are big-endian and each
 * part fills a multiple of four bytes, which `writePadded` ensures on the way out and `paddedEnd`
 * follows on the way in. Decoding checks bounds before each read, as the size comes from outside.
 */
#include "desk/OscCodec.h"

#include "reading/Utf8.h"

#include <cstring>

namespace cindral::wing::osc
{
namespace
{
void writePadded (juce::MemoryOutputStream& out, const char* bytes, size_t length)
{
    // A length of 5 gets three zeros, and a length of 4 gets four, not none.
    out.write (bytes, length);
    // Always at least one zero: OSC strings are terminated as well as padded.
    const size_t zeros = 4 - (length % 4);
    static const char padding[4] = { 0, 0, 0, 0 };
    out.write (padding, zeros);
}

void writePadded (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    writePadded (out, utf8, std::strlen (utf8));
}

void writeBigEndian (juce::MemoryOutputStream& out, uint32_t value)
{
    const char bytes[4] = { (char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value };
    out.write (bytes, 4);
}

// Built from single bytes, so neither the host's byte order nor the alignment of `p` matters.
uint32_t readBigEndian (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

/** Offset of the first zero byte at or after `from`, or `size` when none. */
size_t findZero (const uint8_t* bytes, size_t from, size_t size)
{
    for (size_t k = from; k < size; ++k)
        if (bytes[k] == 0)
            return k;
    return size;
}

/** Where the part after a string ending at `zeroAt` begins. */
size_t paddedEnd (size_t zeroAt)
{
    // Mirrors `writePadded`: a zero at offset 3 ends its part at 4, a zero at offset 4 ends it at
    // 8.
    return (zeroAt & ~(size_t) 3) + 4;
}

juce::String textFrom (const uint8_t* p, size_t length)
{
    if (length == 0)
        return {};
    // A string cut in the middle of a character must never send a reader past it.
    if (reading::isCleanUtf8 (reinterpret_cast<const char*> (p), length))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (p), (int) length);

    // Not UTF-8 (an older firmware's Latin-1 name, say): keep every byte as a character.
    juce::String text;
    // A byte from 0x80 up takes two bytes as UTF-8, so twice the length is enough.
    text.preallocateBytes (length * 2);
    for (size_t k = 0; k < length; ++k)
        text += juce::String::charToString ((juce::juce_wchar) p[k]);
    return text;
}
} // namespace

// Types other than 'i' and 'f' are written as strings under their own tag. A message without
// arguments still carries the lone comma.
juce::MemoryBlock encode (const Message& message)
{
    juce::MemoryOutputStream out (64);
    writePadded (out, message.address);

    juce::String tags (",");
    for (const auto& a : message.args)
        tags += juce::String::charToString ((juce::juce_wchar) (uint8_t) a.type);
    writePadded (out, tags);

    for (const auto& a : message.args)
    {
        if (a.type == 'i')
        {
            writeBigEndian (out, (uint32_t) a.i);
        }
        else if (a.type == 'f')
        {
            uint32_t bits = 0;
            static_assert (sizeof (bits) == sizeof (a.f));
            std::memcpy (&bits, &a.f, sizeof (bits));
            writeBigEndian (out, bits);
        }
        else
        {
            writePadded (out, a.s);
        }
    }

    return out.getMemoryBlock();
}

bool decode (const void* data, size_t size, Message& out)
{
    // Cleared first, so no old arguments survive. After a failure `out` may hold part of the
    // message and should not be used.
    out = {};
    const auto* bytes = static_cast<const uint8_t*> (data);

    if (bytes == nullptr || size < 4 || bytes[0] != '/')
        return false;

    const size_t addressEnd = findZero (bytes, 0, size);
    if (addressEnd >= size)
        return false;
    out.address = textFrom (bytes, addressEnd);

    const size_t tagStart = paddedEnd (addressEnd);
    if (tagStart > size)
        return false;
    // An address with no tag string at all is accepted as a message without arguments.
    if (tagStart == size)
        return true;

    const size_t tagEnd = findZero (bytes, tagStart, size);
    if (tagEnd >= size || bytes[tagStart] != ',')
        return false;

    size_t pos = paddedEnd (tagEnd);
    if (pos > size)
        return false;

    for (size_t t = tagStart + 1; t < tagEnd; ++t)
    {
        const char tag = (char) bytes[t];
        Arg a;
        switch (tag)
        {
            case 'i':
            case 'f':
            {
                // The subtraction can't wrap: `pos` was checked against `size` before the loop,
                // and each case moves it only after checking.
                if (size - pos < 4)
                    return false;
                const uint32_t raw = readBigEndian (bytes + pos);
                pos += 4;
                a.type = tag;
                if (tag == 'i')
                    a.i = (int32_t) raw;
                else
                    std::memcpy (&a.f, &raw, sizeof (raw));
                break;
            }
            case 's':
            {
                const size_t end = findZero (bytes, pos, size);
                if (end >= size || paddedEnd (end) > size)
                    return false;
                a.type = 's';
                a.s = textFrom (bytes + pos, end - pos);
                pos = paddedEnd (end);
                break;
            }
            // These tags carry no argument bytes, so `pos` stays put; true becomes 1, false and
            // nil become 0.
            case 'T':
                a = Arg::integer (1);
                break;
            case 'F':
            case 'N':
                a = Arg::integer (0);
                break;
            // The length of an unknown argument isn't known, so what follows it could not be
            // located.
            default:
                return false;
        }
        out.args.push_back (std::move (a));
    }
    return true;
}
} // namespace cindral::wing::osc
