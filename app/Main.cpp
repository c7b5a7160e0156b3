#include "app/CindralApplication.h"

// JUCE's standard entry: creates the application object, applies the
// single-instance rule, runs initialise, the message loop and shutdown.
START_JUCE_APPLICATION (cindral::CindralApplication)
