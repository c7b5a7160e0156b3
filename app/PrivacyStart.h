#pragma once

#include "ui/privacy/Look.h"

namespace cindral
{
/** The texts this application gives the privacy cards. */
halvo::privacy::AppText appPrivacyText();
} // namespace cindral
