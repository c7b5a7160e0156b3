#pragma once

#include "ui/privacy/Look.h"

namespace cindral
{
/** How the privacy cards name this application and what its usage sharing counts. */
inline halvo::privacy::AppText privacyText()
{
    return { "Pondera", "pondera", "Features used: scenes, routing, plug-in search, presets, the phone remote" };
}
} // namespace cindral
