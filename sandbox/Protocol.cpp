/*
 * Turns requests and replies into the byte messages the pipe carries, and back, and defines the
 * identifiers both ends use for message types and fields.
 */
#include "sandbox/Protocol.h"

namespace cindral::sandbox
{
namespace msg
{
    const juce::Identifier load ("load"), prepare ("prepare"), getState ("getState"), setState ("setState"),
                           showEditor ("showEditor"), getControls ("getControls"), setControl ("setControl"),
                           setControlTo ("setControlTo"), scan ("scan"), sidechain ("sidechain"), reply ("reply");
}

namespace prop
{
    const juce::Identifier id ("id"), ok ("ok"), error ("error"), rate ("rate"), block ("block"), shm ("shm"),
                           signal ("signal"), latency ("latency"), inputs ("inputs"), outputs ("outputs"),
                           data ("data"), title ("title"), format ("format"), file ("file"), index ("index"),
                           value ("value"), text ("text"), side ("side"), sideOn ("sideOn");
}

juce::MemoryBlock toMessage (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    // The stream grows the block ahead of what is written; the flush trims it to the exact size,
    // so no spare bytes go out.
    out.flush();
    return block;
}

juce::ValueTree fromMessage (const juce::MemoryBlock& message)
{
    // Reads the message in place, without a copy.
    juce::MemoryInputStream in (message, false);
    return juce::ValueTree::readFromStream (in);
}
} // namespace cindral::sandbox
