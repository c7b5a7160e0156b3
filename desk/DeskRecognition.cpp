/*
 * Works out from an audio device's name which mixing desk, audio network or MADI link it belongs
 * to. The name is lower-cased and cut into words, then passes through an ordered chain of tests
 * where the first match wins. Short model names are compared with whole words, since a few letters
 * could turn up inside any name, while long distinctive ones are searched for anywhere in the
 * text. A name that matches nothing comes back as a plain interface under its own name. Nothing is
 * stored between calls, so equal names give equal results.
 */
#include "desk/DeskRecognition.h"

namespace cindral::autoroute
{
namespace
{
// Device names come from drivers in any language, and the result must not
// change with the user's locale: letters and digits are told apart by a fixed
// rule. Non-ASCII characters count as letters, except blanks and punctuation
// that often separate words in such names.
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

bool isWordCharacter (juce::juce_wchar c)
{
    // ASCII is settled completely here, so the range tests below only see values from 0x80 up.
    if (c < 0x80)
        return isAsciiDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // 0xd7 and 0xf7 are the multiplication and division signs, which sit among the accented
    // Latin-1 letters and so need naming one by one.
    if (c <= 0xbf || c == 0xd7 || c == 0xf7)
        return false;  // no-break space, Latin-1 punctuation and signs
    // An en dash (0x2013) falls in this range, so "Qu–16" splits into "qu" and "16" just as it
    // does with a plain hyphen.
    if ((c >= 0x2000 && c <= 0x206f) || c == 0x3000 || c == 0xfeff)
        return false;  // general punctuation (dashes, quotes, bullets), ideographic space
    return true;
}

// Changes only A to Z and leaves accented letters alone. The word lists and searches in `identify`
// are written in lower case and rely on this.
juce::String lowerAscii (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        out += juce::String::charToString (c);
    }
    return out;
}

juce::StringArray tokensOf (const juce::String& lowered)
{
    juce::StringArray tokens;
    juce::String current;
    for (auto p = lowered.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isWordCharacter (*p))
        {
            current += juce::String::charToString (*p);
        }
        else if (current.isNotEmpty())
        {
            tokens.add (current);
            current.clear();
        }
    }
    // A name that ends in a word character leaves its last word uncollected by the loop.
    if (current.isNotEmpty())
        tokens.add (current);

    // "SQ 6" and "Qu-16" mean SQ6 and Qu16.
    const int own = tokens.size();
    for (int i = 0; i + 1 < own; ++i)
    {
        const auto& word = tokens[i];
        const auto& number = tokens[i + 1];
        if (! word.containsAnyOf ("0123456789") && number.containsOnly ("0123456789"))
            tokens.add (word + number);
    }
    return tokens;
}

bool anyToken (const juce::StringArray& tokens, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (tokens.contains (word))
            return true;
    return false;
}

/** A token that is the prefix followed by a digit, or the prefix itself followed by a token that starts with one. */
bool tokenStarts (const juce::StringArray& tokens, const juce::String& prefix)
{
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        if (! token.startsWith (prefix))
            continue;
        // The digit keeps longer words out: "qu16" passes for "qu", but "quantum" has an "a" there
        // and does not.
        if (token.length() > prefix.length() && isAsciiDigit (token[prefix.length()]))
            return true;
        if (token == prefix && i + 1 < tokens.size() && isAsciiDigit (tokens[i + 1][0]))
            return true;
    }
    return false;
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> parts)
{
    for (const auto* part : parts)
        if (text.contains (part))
            return true;
    return false;
}

Desk desk (const char* maker, const juce::String& model)
{
    return { Desk::Kind::mixingDesk, maker, model };
}
} // namespace

juce::String Desk::displayName() const
{
    if (maker.isNotEmpty() && model.isNotEmpty())
        return maker + " " + model;
    return maker.isNotEmpty() ? maker : model;
}

Desk identify (const juce::String& deviceName)
{
    const auto name = lowerAscii (deviceName);
    const auto tokens = tokensOf (name);

    // Networks and MADI are tested before the desks, so a name holding both "Dante" and a desk's
    // name counts as the network.
    if (name.contains ("dante"))
        return { Desk::Kind::audioNetwork, {}, name.contains ("virtual") ? juce::String ("Dante Virtual Soundcard") : deviceName };
    if (name.contains ("soundgrid"))
        return { Desk::Kind::audioNetwork, "Waves", "SoundGrid" };
    if (name.contains ("madi"))
        return { Desk::Kind::madi, {}, deviceName };
    if (anyToken (tokens, { "sq", "sq5", "sq6", "sq7" }))
        return desk ("Allen & Heath", "SQ");
    if (anyToken (tokens, { "avantis" }))
        return desk ("Allen & Heath", "Avantis");
    if (anyToken (tokens, { "dlive" }))
        return desk ("Allen & Heath", "dLive");
    if (tokenStarts (tokens, "qu") || anyToken (tokens, { "qupac", "qusb" }))
        return desk ("Allen & Heath", "Qu");
    if (tokenStarts (tokens, "cq"))
        return desk ("Allen & Heath", "CQ");
    if (anyToken (tokens, { "wing" }))
        return desk ("Behringer", "WING");
    // "x-usb" splits into "x" and "usb", which are not joined because only numbers are, so these
    // spellings are looked for in the whole name.
    if (anyToken (tokens, { "x32", "xusb", "xlive" }) || containsAny (name, { "x-usb", "x usb", "x-live" }))
        return desk ("Behringer", "X32");
    if (anyToken (tokens, { "m32", "m32r", "m32c", "dn32" }) || name.contains ("dn32"))
        return desk ("Midas", "M32");
    if (anyToken (tokens, { "xr18", "xr16", "xr12", "x18" }))
        return desk ("Behringer", "X Air");
    if (anyToken (tokens, { "mr18", "mr12" }))
        return desk ("Midas", "M Air");
    if (anyToken (tokens, { "hd96", "heritage" }))
        return desk ("Midas", "HD96");
    // Catches Midas names without a known model word. It has to follow the M Air and HD96 tests,
    // or "Midas MR18" would end up as an M32.
    if (name.contains ("midas"))
        return desk ("Midas", "M32");
    if (name.contains ("yamaha"))
    {
        for (const auto* model : { "tf", "tf1", "tf3", "tf5", "ql", "ql1", "ql5", "cl", "cl1", "cl3", "cl5", "dm3", "dm7", "rivage" })
            if (tokens.contains (model))
                return desk ("Yamaha", juce::String (model) == "rivage" ? juce::String ("Rivage") : juce::String (model).toUpperCase());
        return desk ("Yamaha", "desk");
    }
    if (name.contains ("soundcraft") || anyToken (tokens, { "ui24", "ui24r", "ui16", "ui12" }))
        return desk ("Soundcraft", anyToken (tokens, { "ui24", "ui24r" }) ? "Ui24R" : "desk");
    if (name.contains ("studiolive"))
        return desk ("PreSonus", "StudioLive");
    if (name.contains ("digico"))
        return desk ("DiGiCo", "desk");
    return { Desk::Kind::plainInterface, {}, deviceName };
}

juce::String keyFor (const juce::String& typeName, const juce::String& deviceName)
{
    return typeName + "|" + deviceName;
}
} // namespace cindral::autoroute
