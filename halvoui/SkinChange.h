#pragma once

#include "halvoui/LookAndFeel.h"
#include "halvoui/Skin.h"

namespace halvoui
{
/** Switches the skin of a running application: the palette and the product's
    colours are recomputed, `lookAndFeel` re-applies its colour ids, and every
    colour stored in a component on the desktop that came from `skin` is
    rewritten to its image under the new skin. Changing to the current skin
    does nothing at all. Message thread. */
void changeSkin (SkinKind kind, LookAndFeel& lookAndFeel);
} // namespace halvoui
