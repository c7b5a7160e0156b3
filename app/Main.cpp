#include "app/CindralApplication.h"

START_JUCE_APPLICATION (cindral::CindralApplication)
