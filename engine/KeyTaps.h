#pragma once

namespace cindral
{
/** Where an insert chain fetches the audio of a sidechain key source while it
    processes. The engine implements it; a chain given none hears only keys
    taken from its own signal. */
class KeyTaps
{
public:
    virtual ~KeyTaps() = default;

    /** Called on the audio thread while a chain processes: must not block.
        @param source  a key-source id (see keysource)
        @param flags   the stored key's option flags (see storedkey::Flags)
        @param left, right  set to the source's audio for the current sub-block
        @param gain    set to the level the key should be heard at
        @returns false when the source gives no audio for this key now */
    virtual bool keyTap (int source, int flags, const float*& left, const float*& right, float& gain) const = 0;
};
} // namespace cindral
