#pragma once

#include <cstddef>
#include <string>

namespace cindral::reading
{
/** The text of one of our XML files with its damage repaired, as text that is
    set is repaired: each ill-formed UTF-8 part and each NUL becomes U+FFFD
    (cleanUtf8), and so does each character reference that names no
    character (NUL, a UTF-16 surrogate, a value beyond U+10FFFF) or is
    damaged (an '&' that begins none of the five named references nor a
    number closed by ';', up to the ';' that ends it when one is near). So
    one bad reference costs one character, never the document. `changed`
    tells whether anything was repaired. */
std::string repairedXmlText (const char* data, size_t size, bool& changed);
} // namespace cindral::reading
