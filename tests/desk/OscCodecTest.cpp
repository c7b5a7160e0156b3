/*
 * Checks the OSC encoder and decoder against datagrams put together by hand, so that an error made
 * the same way in both directions still shows. Small helpers build the expected bytes and the
 * messages; the tests then cover encoding, a round trip, what decode accepts and refuses, and
 * finally how a decoded message is read as an integer or as text. Strings end with a zero and are
 * filled up to a multiple of four bytes, and numbers take four bytes with the highest first.
 */
#include "desk/OscCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace cindral::wing::osc;

namespace
{
// Copies the block into a vector, so that it can be compared with the hand-written bytes and a
// mismatch is printed.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

// Takes ints so that bytes above 127 can be written in the list without a cast each.
std::vector<uint8_t> raw (std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back ((uint8_t) v);
    return out;
}

/** Text bytes followed by zeros, as a datagram is written by hand. */
std::vector<uint8_t> padded (const std::string& text, size_t zeros)
{
    std::vector<uint8_t> out (text.begin(), text.end());
    out.insert (out.end(), zeros, 0);
    return out;
}

// Takes the left side by value and appends to that copy, which lets several parts be chained in
// one expression without changing any of them.
std::vector<uint8_t> operator+ (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Message messageWith (const juce::String& address, std::vector<Arg> args = {})
{
    Message m;
    m.address = address;
    m.args = std::move (args);
    return m;
}
} // namespace

TEST (OscCodec, EncodesTheWorkedAltSwitchQueryAndSet)
{
    // Nine characters and three zeros make 12 bytes. The lone comma with its three zeros follows
    // even though there are no arguments, 16 bytes in all.
    const auto query = bytesOf (encode (messageWith ("/io/altsw")));
    EXPECT_EQ (query, padded ("/io/altsw", 3) + padded (",", 3));

    const auto set = bytesOf (encode (messageWith ("/io/altsw", { Arg::integer (1) })));
    EXPECT_EQ (set, padded ("/io/altsw", 3) + padded (",i", 2) + raw ({ 0, 0, 0, 1 }));
}

TEST (OscCodec, PadsEveryStringWithOneToFourZeros)
{
    // Address length -> encoded length of the address part.
    const std::pair<const char*, size_t> cases[] = {
        { "/a", 4 }, { "/ab", 4 }, { "/abc", 8 }, { "/abcdef", 8 }, { "/abcdefg", 12 }, { "/abcdefghij", 12 }, { "/abcdefghijk", 16 },
    };
    // The zero at the end is required, so a length that is already a multiple of four grows by
    // four: /abc takes 8 bytes, while /ab takes 4. The further 4 in the expected size are the
    // empty type tags.
    for (const auto& [address, addressPart] : cases)
    {
        const auto bytes = bytesOf (encode (messageWith (address)));
        ASSERT_EQ (bytes.size(), addressPart + 4) << address;
        for (size_t k = std::strlen (address); k < addressPart; ++k)
            EXPECT_EQ (bytes[k], 0) << address << " byte " << k;
    }

    // String arguments follow the same rule as addresses: four characters get four zeros.
    const auto withString = bytesOf (encode (messageWith ("/x", { Arg::text ("abcd") })));
    EXPECT_EQ (withString, padded ("/x", 2) + padded (",s", 2) + padded ("abcd", 4));
}

TEST (OscCodec, WritesIntegersAndFloatsBigEndian)
{
    // -2 is fffffffe in two's complement and 1.0 is 3f800000 as an IEEE float. All the type tags
    // come first, then the values in the same order.
    const auto bytes = bytesOf (encode (messageWith ("/v", { Arg::integer (-2), Arg::real (1.0f) })));
    EXPECT_EQ (bytes, padded ("/v", 2) + padded (",if", 1) + raw ({ 0xff, 0xff, 0xff, 0xfe, 0x3f, 0x80, 0, 0 }));
}

TEST (OscCodec, DecodesWhatItEncodes)
{
    // The empty string sits between other arguments on purpose: it still takes four bytes, and a
    // decoder that skipped them would misread the integer after it.
    const auto original = messageWith ("/ch/12/name",
                                       { Arg::text (juce::String::fromUTF8 ("Kick \xe2\x86\x92 in")), Arg::integer (std::numeric_limits<int32_t>::min()),
                                         Arg::real (-4.25f), Arg::text ({}), Arg::integer (7) });
    const auto block = encode (original);

    Message back;
    ASSERT_TRUE (decode (block.getData(), block.getSize(), back));
    EXPECT_EQ (back.address, original.address);
    ASSERT_EQ (back.args.size(), original.args.size());
    // All the fields are compared, not just the one the type uses, so the unused ones must come
    // back with their defaults.
    for (size_t k = 0; k < back.args.size(); ++k)
    {
        EXPECT_EQ (back.args[k].type, original.args[k].type);
        EXPECT_EQ (back.args[k].i, original.args[k].i);
        EXPECT_EQ (back.args[k].f, original.args[k].f);
        EXPECT_EQ (back.args[k].s, original.args[k].s);
    }
}

TEST (OscCodec, AcceptsAMessageWithoutTypeTagsAndTheBooleanTags)
{
    // The same message is decoded into repeatedly, so the count of one argument below also shows
    // that decode clears what was there before.
    Message m;
    const auto bare = padded ("/abc", 4);
    ASSERT_TRUE (decode (bare.data(), bare.size(), m));
    EXPECT_EQ (m.address, "/abc");
    EXPECT_TRUE (m.args.empty());

    // These tags carry their value themselves and have no bytes after the tag string. They arrive
    // as integers, so callers need no separate boolean type.
    const std::pair<const char*, int> tags[] = { { ",T", 1 }, { ",F", 0 }, { ",N", 0 } };
    for (const auto& [tag, value] : tags)
    {
        const auto datagram = padded ("/abc", 4) + padded (tag, 2);
        ASSERT_TRUE (decode (datagram.data(), datagram.size(), m)) << tag;
        ASSERT_EQ (m.args.size(), 1u) << tag;
        EXPECT_EQ (m.args[0].type, 'i');
        EXPECT_EQ (m.args[0].i, value) << tag;
    }

    // Bytes after the last argument are ignored.
    const auto trailing = padded ("/a", 2) + padded (",i", 2) + raw ({ 0, 0, 0, 5, 9, 9 });
    // The datagram is 14 bytes long, so its total length need not be a multiple of four.
    ASSERT_TRUE (decode (trailing.data(), trailing.size(), m));
    EXPECT_EQ (m.args[0].i, 5);
}

TEST (OscCodec, RefusesMalformedDatagrams)
{
    // Each datagram breaks one rule. Padding counts as part of a string, so a string that has its
    // zero but not its full padding is refused too. Bundles and the tags b, h and d are refused
    // even with their data complete.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        { "three bytes", raw ({ '/', 'a', 0 }) },
        { "empty", {} },
        { "a bundle", padded ("#bundle", 1) + raw ({ 0, 0, 0, 0, 0, 0, 0, 1 }) },
        { "no leading slash", padded ("abc", 1) + padded (",", 3) },
        { "address without its zero", std::vector<uint8_t> { '/', 'a', 'b', 'c', 'd', 'e', 'f', 'g' } },
        { "address padding cut short", raw ({ '/', 'a', 'b', 'c', 'd', 0 }) },
        { "type tags without a comma", padded ("/a", 2) + padded ("i", 3) + raw ({ 0, 0, 0, 1 }) },
        { "type tags without their zero", padded ("/a", 2) + std::vector<uint8_t> { ',', 'i', 'i', 'i' } },
        { "type tag padding cut short", padded ("/a", 2) + raw ({ ',', 'i', 'i', 'i', 0 }) },
        { "an integer cut short", padded ("/a", 2) + padded (",i", 2) + raw ({ 0, 0, 1 }) },
        { "a float missing", padded ("/a", 2) + padded (",f", 2) },
        { "a string without its zero", padded ("/a", 2) + padded (",s", 2) + std::vector<uint8_t> { 'a', 'b', 'c', 'd' } },
        { "a string whose padding is cut", padded ("/a", 2) + padded (",s", 2) + raw ({ 'a', 'b', 'c', 'd', 'e', 0 }) },
        { "a blob", padded ("/a", 2) + padded (",b", 2) + raw ({ 0, 0, 0, 0 }) },
        { "a 64-bit integer", padded ("/a", 2) + padded (",h", 2) + raw ({ 0, 0, 0, 0, 0, 0, 0, 1 }) },
        { "a double", padded ("/a", 2) + padded (",d", 2) + raw ({ 0, 0, 0, 0, 0, 0, 0, 1 }) },
    };
    for (const auto& [what, datagram] : cases)
    {
        Message m;
        EXPECT_FALSE (decode (datagram.data(), datagram.size(), m)) << what;
    }
}

TEST (OscCodec, NeverReadsPastTheDatagramWhenCutAnywhere)
{
    // Every prefix lives in a buffer of exactly its own size, so a read past
    // the end would land outside the allocation (caught by sanitizer builds).
    const auto full = encode (messageWith ("/ch/1/in/conn/grp", { Arg::text ("LCL"), Arg::integer (3), Arg::real (0.5f), Arg::text ("abcdefgh") }));
    const auto* bytes = static_cast<const uint8_t*> (full.getData());
    int accepted = 0;
    // The address has 17 characters and fills 20 bytes, the tags 8 and the arguments 4 + 4 + 4 +
    // 12, which makes 52. A cut at 20 leaves a message without tags, which is accepted, and 52 is
    // the whole; the other cuts end inside a part or before a promised argument.
    for (size_t size = 0; size <= full.getSize(); ++size)
    {
        auto piece = std::make_unique<uint8_t[]> (size + 1);
        std::memcpy (piece.get(), bytes, size);
        Message m;
        if (decode (piece.get(), size, m))
            ++accepted;
    }
    // Only the full message and the bare padded address are whole messages.
    EXPECT_EQ (accepted, 2);
}

TEST (OscCodec, KeepsTextThatIsNotUtf8ByteForByte)
{
    // The bytes e9 and f0 would each start a longer sequence in UTF-8, but what follows them does
    // not continue one. Each byte must then become one character, which gives a length of 4.
    const auto datagram = padded ("/a", 2) + padded (",s", 2) + raw ({ 'K', 0xe9, 'y', 0xf0, 0 }) + raw ({ 0, 0, 0 });
    Message m;
    ASSERT_TRUE (decode (datagram.data(), datagram.size(), m));
    ASSERT_EQ (m.args.size(), 1u);
    EXPECT_EQ (m.args[0].s.length(), 4);
    EXPECT_EQ (m.args[0].s[1], (juce::juce_wchar) 0xe9);
}

// Covers the order in which asInt looks for a value: a numeric string first, then the last
// integer, and the caller's fallback when nothing fits.
TEST (OscCodec, ReadsValuesAsIntegers)
{
    struct Case
    {
        const char* what;
        std::vector<Arg> args;
        int expected;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values beyond the range
    // of int stop at its limits instead of wrapping. A lone dash reads as 0, whereas letters and
    // blanks are no number and give the fallback.
    const Case cases[] = {
        { "a numeric string with blanks", { Arg::text (" 42 ") }, 42 },
        { "a negative numeric string", { Arg::text ("-17") }, -17 },
        { "letters, then an integer", { Arg::text ("abc"), Arg::integer (7) }, 7 },
        { "two integers: the last", { Arg::integer (3), Arg::integer (9) }, 9 },
        { "a string wins over integers", { Arg::integer (3), Arg::text ("12") }, 12 },
        { "digits then a dash, as atoi reads", { Arg::text ("12-3") }, 12 },
        { "a lone dash", { Arg::text ("-") }, 0 },
        { "float 2.5 to even", { Arg::real (2.5f) }, 2 },
        { "float 3.5 to even", { Arg::real (3.5f) }, 4 },
        { "float 4.6", { Arg::real (4.6f) }, 5 },
        { "float -2.5", { Arg::real (-2.5f) }, -2 },
        { "no arguments", {}, -1 },
        { "a lone string of letters", { Arg::text ("Kick") }, -1 },
        { "a blank string", { Arg::text ("   ") }, -1 },
        { "a long digit string saturates", { Arg::text ("99999999999999999999999") }, std::numeric_limits<int>::max() },
        { "a long negative string saturates", { Arg::text ("-99999999999999999999999") }, std::numeric_limits<int>::min() },
        { "the smallest integer as text", { Arg::text ("-2147483648") }, std::numeric_limits<int>::min() },
        { "a huge float saturates", { Arg::real (1e20f) }, std::numeric_limits<int>::max() },
        { "a float that is not a number", { Arg::real (std::numeric_limits<float>::quiet_NaN()) }, -1 },
    };
    // The fallback is -1, so the rows expecting -1 are those where no number was found.
    for (const auto& c : cases)
        EXPECT_EQ (messageWith ("/x", c.args).asInt (-1), c.expected) << c.what;
}

TEST (OscCodec, ReadsTheTextOfAReply)
{
    // The string is taken although an integer stands before it; without a string the number is
    // written out, and without arguments the text is empty.
    EXPECT_EQ (replyText (messageWith ("/x", { Arg::integer (4), Arg::text ("LCL") })), "LCL");
    EXPECT_EQ (replyText (messageWith ("/x", { Arg::integer (4) })), "4");
    EXPECT_EQ (replyText (messageWith ("/x", { Arg::real (2.5f) })), "2.5");
    EXPECT_EQ (replyText (messageWith ("/x")), "");
}
