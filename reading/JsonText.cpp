/*
 * Turns a juce::var into JSON text in a memory stream. write() picks the form by the value's type
 * and hands arrays and objects to writeList(), which places brackets, commas and line breaks and
 * calls back into write() for each item. Strings and property names go through writeString(),
 * which puts out ASCII only, so the escaping rules live in one place.
 */
#include "reading/JsonText.h"

namespace cindral::reading
{
namespace
{
    constexpr int indentSize = 2;
    constexpr juce::juce_wchar replacement = 0xfffd;

    void escaped (juce::MemoryOutputStream& out, unsigned int unit)
    {
        out << "\\u" << juce::String::toHexString ((int) unit).paddedLeft ('0', 4);
    }

    /** Text from bytes that were not UTF-8 decodes to values that are no
        character: zero in the middle of the text, surrogate halves, values
        beyond U+10FFFF. */
    juce::juce_wchar character (juce::juce_wchar c)
    {
        if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return replacement;
        return c;
    }

    void writeString (juce::MemoryOutputStream& out, const juce::String& text)
    {
        out << '"';
        // The end is tested on the pointer, not on the character read, so that a decoded zero does
        // not end the text early but goes through character().
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // Replaced before the switch, so the surrogate arithmetic below sees only values up to
            // U+10FFFF and no lone surrogate half is written.
            const auto c = character (p.getAndAdvance());
            switch (c)
            {
                case '"':  out << "\\\""; break;
                case '\\': out << "\\\\"; break;
                case '\b': out << "\\b"; break;
                case '\f': out << "\\f"; break;
                case '\n': out << "\\n"; break;
                case '\r': out << "\\r"; break;
                case '\t': out << "\\t"; break;
                default:
                    if (c >= 0x20 && c < 0x7f)
                        out << (char) c;
                    else if (c < 0x10000)
                        escaped (out, (unsigned int) c);   // the other controls, DEL and everything beyond ASCII
                    else
                    {
                        const auto v = (unsigned int) c - 0x10000;
                        escaped (out, 0xd800 + (v >> 10));
                        escaped (out, 0xdc00 + (v & 0x3ff));
                    }
                    break;
            }
        }
        out << '"';
    }

    void spaces (juce::MemoryOutputStream& out, int count)
    {
        for (int i = 0; i < count; ++i)
            out << ' ';
    }

    void write (juce::MemoryOutputStream& out, const juce::var& v, int indent, JsonLayout layout, int places);

    // Calls `item` with each index in order to write that element alone; separators and indents
    // are written here. `indent` is the column of the closing bracket, and the items stand
    // indentSize further in.
    template <typename Item>
    void writeList (juce::MemoryOutputStream& out, char open, char close, int count, int indent, JsonLayout layout,
                    Item&& item)
    {
        const bool oneLine = layout == JsonLayout::oneLine;
        out << open;
        // An empty array is "[]" in both layouts, but an empty object laid out over lines still
        // gets a line break between its braces.
        if (count > 0 || (open == '{' && ! oneLine))
        {
            if (! oneLine)
                out << juce::newLine;
            for (int i = 0; i < count; ++i)
            {
                if (! oneLine)
                    spaces (out, indent + indentSize);
                item (i);
                // The last item gets no comma, only the line break that puts the closing bracket
                // on its own line.
                if (i < count - 1 && oneLine)
                    out << ", ";
                else if (i < count - 1)
                    out << ',' << juce::newLine;
                else if (! oneLine)
                    out << juce::newLine;
            }
            if (! oneLine)
                spaces (out, indent);
        }
        out << close;
    }

    void write (juce::MemoryOutputStream& out, const juce::var& v, int indent, JsonLayout layout, int places)
    {
        // Strings must be caught here, before anything reaches the framework's writer, so that
        // their escapes are the ones from writeString().
        if (v.isString())
            writeString (out, v.toString());
        else if (v.isBool())
            out << ((bool) v ? "true" : "false");
        else if (v.isInt() || v.isInt64() || v.isDouble())
            out << juce::JSON::toString (v, true, places);   // the framework's numbers are JSON (non-finite ones null)
        else if (auto* array = v.getArray())
            writeList (out, '[', ']', array->size(), indent, layout, [&] (int i)
            {
                // The nested value gets the column its own line starts at, so that its closing
                // bracket lines up with that line.
                write (out, array->getReference (i), indent + indentSize, layout, places);
            });
        else if (auto* object = v.getDynamicObject())
        {
            const auto& properties = object->getProperties();
            writeList (out, '{', '}', properties.size(), indent, layout, [&] (int i)
            {
                // Property names are escaped like any other text, so a quote in a name cannot end
                // it early.
                writeString (out, properties.getName (i).toString());
                out << ": ";
                write (out, properties.getValueAt (i), indent + indentSize, layout, places);
            });
        }
        else
            out << "null";   // void, undefined, methods, binary data, objects of other kinds
    }
}

juce::String toJson (const juce::var& value, JsonLayout layout, int maximumDecimalPlaces)
{
    // 1024 is only the starting size; the stream grows as needed.
    juce::MemoryOutputStream out (1024);
    write (out, value, 0, layout, maximumDecimalPlaces);
    return out.toUTF8();
}

juce::String jsonString (const juce::String& text)
{
    // Room for the text and its two quotes, which is exact when nothing needs escaping; escapes
    // make the stream grow.
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8() + 2);
    writeString (out, text);
    return out.toUTF8();
}
} // namespace cindral::reading
