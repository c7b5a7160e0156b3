#include "reading/Reading.h"

#include "reading/JsonScan.h"
#include "reading/OutsideNames.h"
#include "reading/StateText.h"
#include "reading/Utf8.h"
#include "reading/XmlScan.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace cindral::reading
{
namespace
{
    /** The file at a path that no juce::File can name (its bytes are not UTF-8), read as load does. */
    Refusal loadOutsideName (const std::string& path, size_t maxBytes, juce::MemoryBlock& data)
    {
        std::unique_ptr<FILE, int (*) (FILE*)> in (std::fopen (path.c_str(), "rb"), &std::fclose);
        if (in == nullptr)
            return Refusal::missing;
        char buffer[65536];
        while (const auto got = std::fread (buffer, 1, sizeof (buffer), in.get()))
        {
            data.append (buffer, got);
            if (data.getSize() > maxBytes)
                return Refusal::tooLarge;
        }
        return std::ferror (in.get()) != 0 ? Refusal::missing : Refusal::none;
    }

    /** The whole file, or a refusal when it is missing, unreadable or too
        large. A file whose name is shown repaired is found by its real name. */
    Refusal load (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
    {
        if (! file.existsAsFile())
        {
            if (const auto path = outsidePathOf (file); ! path.empty())
                return loadOutsideName (path, maxBytes, data);
            return Refusal::missing;
        }
        if (file.getSize() > (juce::int64) maxBytes)
            return Refusal::tooLarge;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return Refusal::missing;

        // Read with the cap again: the file may grow between the two looks.
        juce::MemoryOutputStream out (data, false);
        out.writeFromInputStream (in, (juce::int64) maxBytes + 1);
        out.flush();
        return data.getSize() > maxBytes ? Refusal::tooLarge : Refusal::none;
    }

    /** Everything short of parsing: size, UTF-8, then the format's own scan.
        The text to parse is left in data and size. */
    Refusal precheck (const char*& data, size_t& size, const Limits& limits, bool mayHaveByteOrderMark,
                      Refusal (*scan) (const char*, size_t, const Limits&) noexcept)
    {
        if (data == nullptr || size == 0)
            return Refusal::malformed;
        if (size > limits.maxBytes)
            return Refusal::tooLarge;
        if (! isCleanUtf8 (data, size))
            return Refusal::notUtf8;

        // JUCE's file reader drops a UTF-8 byte-order mark before an XML document.
        if (mayHaveByteOrderMark && size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
            data += 3, size -= 3;

        return scan (data, size, limits);
    }

    Refusal scanXmlWithin (const char* data, size_t size, const Limits& limits) noexcept
    {
        return scanXml (data, size, limits.maxDepth, limits.maxEntityWork);
    }

    Refusal scanJsonWithin (const char* data, size_t size, const Limits& limits) noexcept
    {
        return scanJson (data, size, limits.maxDepth);
    }

    /** ValueTree::fromXml hands every attribute named "base64:..." to JUCE's
        unchecked decoder, which allocates whatever the value's length prefix
        says. Such an attribute that the checked decoder calls damaged is
        dropped, so only that property is lost. */
    void dropDamagedBinaryAttributes (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> pending { &root };
        while (! pending.empty())
        {
            auto* element = pending.back();
            pending.pop_back();

            juce::StringArray damaged;
            for (int i = 0; i < element->getNumAttributes(); ++i)
                if (element->getAttributeName (i).startsWith ("base64:")
                    && decodeState (element->getAttributeValue (i)).damaged)
                    damaged.add (element->getAttributeName (i));
            for (const auto& name : damaged)
                element->removeAttribute (name);

            for (auto* child : element->getChildIterator())
                pending.push_back (child);
        }
    }
} // namespace

Xml xmlFromBytes (const char* data, size_t size, const Limits& limits)
{
    Xml result;
    result.refusal = precheck (data, size, limits, true, scanXmlWithin);
    if (result.refusal != Refusal::none)
        return result;

    result.element = juce::parseXML (juce::String::fromUTF8 (data, (int) size));
    if (result.element == nullptr)
        result.refusal = Refusal::malformed;
    else
        dropDamagedBinaryAttributes (*result.element);
    return result;
}

/** The bytes a juce::String holds, counted as bytes: getNumBytesAsUTF8
    walks characters, which only agrees while the text is well formed. */
size_t rawLength (const juce::String& text)
{
    return std::strlen (text.toRawUTF8());
}

Xml xmlFromText (const juce::String& text, const Limits& limits)
{
    return xmlFromBytes (text.toRawUTF8(), rawLength (text), limits);
}

Xml xmlFromFile (const juce::File& file, const Limits& limits)
{
    juce::MemoryBlock data;
    if (const auto refusal = load (file, limits.maxBytes, data); refusal != Refusal::none)
        return { nullptr, refusal };
    return xmlFromBytes (static_cast<const char*> (data.getData()), data.getSize(), limits);
}

Json jsonFromBytes (const char* data, size_t size, const Limits& limits)
{
    Json result;
    result.refusal = precheck (data, size, limits, false, scanJsonWithin);
    if (result.refusal != Refusal::none)
        return result;

    if (juce::JSON::parse (juce::String::fromUTF8 (data, (int) size), result.value).failed() || result.value.isVoid())
    {
        result.value = juce::var();
        result.refusal = Refusal::malformed;
    }
    return result;
}

Json jsonFromText (const juce::String& text, const Limits& limits)
{
    return jsonFromBytes (text.toRawUTF8(), rawLength (text), limits);
}

Json jsonFromFile (const juce::File& file, const Limits& limits)
{
    juce::MemoryBlock data;
    if (const auto refusal = load (file, limits.maxBytes, data); refusal != Refusal::none)
        return { {}, refusal };
    return jsonFromBytes (static_cast<const char*> (data.getData()), data.getSize(), limits);
}

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr && ! value.isArray();
}
} // namespace cindral::reading
