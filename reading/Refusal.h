#pragma once

namespace cindral::reading
{
/** Why input was turned away before parsing. */
enum class Refusal
{
    none,             ///< accepted
    missing,          ///< no such file, or it could not be read
    tooLarge,         ///< larger than anything of its kind that we write
    notUtf8,          ///< invalid UTF-8, or a NUL byte
    tooDeep,          ///< nested deeper than the kind's limit
    foreignConstruct, ///< a DOCTYPE, a processing instruction, an unknown entity
    malformed         ///< not well formed, or the parser found nothing
};
} // namespace cindral::reading
