#pragma once

#include "halvoui/LearnPanel.h"

#include <vector>

namespace cindral
{
/** The learn panel's cards, in order: what is new in this version first,
    then short guides to the main tasks. Built afresh on each call. */
std::vector<halvoui::LearnCard> learnCards();
} // namespace cindral
