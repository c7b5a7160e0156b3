// This test executable is also the sandbox worker its tests start.
#include "sandbox/SandboxChild.h"

extern "C" int ponderaTestChildMain (int argc, char** argv)
{
    return cindral::sandbox::runSandboxChildIfAsked (argc, argv);
}
