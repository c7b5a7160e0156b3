#include "app/CindralApplication.h"

#include "sandbox/SandboxChild.h"

// JUCE's standard entry (it creates the application object, applies the
// single-instance rule, runs initialise, the message loop and shutdown),
// written out so that a sandbox worker is bound to its host before JUCE
// starts: that takes a second or more on a busy machine, and a host that
// dies meanwhile must not leave the worker behind.
JUCE_CREATE_APPLICATION_DEFINE (cindral::CindralApplication)

int main (int argc, char* argv[])
{
    if (! cindral::sandbox::killWithHostIfWorker (argc, argv))
        return 1;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
