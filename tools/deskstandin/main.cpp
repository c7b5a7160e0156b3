// A desk stand-in on 127.0.0.1, for trying the desk panel without a desk:
//   pondera-deskstandin [--port 2223] [--discovery-port 2222] [--card]
//   pondera-deskstandin --x32 [--port 10023]
// It answers the routing read (and discovery), takes sets, and runs until it is killed.

#include "tools/deskstandin/WingTable.h"
#include "tools/deskstandin/X32Table.h"

#include <csignal>
#include <iostream>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;
void requestStop (int) { stopRequested = 1; }

int intOption (const juce::StringArray& args, const char* name, int fallback)
{
    const int at = args.indexOf (name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].getIntValue() : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int k = 1; k < argc; ++k)
        args.add (argv[k]);

    const bool x32 = args.contains ("--x32");
    deskstandin::OscStandIn::Options options;
    options.controlPort = intOption (args, "--port", x32 ? 10023 : 2223);
    // An X32 answers "/xinfo" on its control port.
    options.discoveryPort = x32 ? -1 : intOption (args, "--discovery-port", 2222);

    deskstandin::OscStandIn desk (options);
    if (x32)
        deskstandin::loadX32 (desk, deskstandin::factoryX32());
    else
        deskstandin::loadWing (desk, args.contains ("--card") ? "MOD" : "USB");
    if (! desk.start())
    {
        std::cerr << "Cannot bind 127.0.0.1 port " << options.controlPort << " (or the discovery port " << options.discoveryPort << ")\n";
        return 1;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
    if (x32)
        std::cout << "X32 stand-in on 127.0.0.1:" << desk.controlPort() << std::endl;
    else
        std::cout << "WING stand-in on 127.0.0.1:" << desk.controlPort() << ", discovery on " << desk.discoveryPort() << std::endl;
    while (stopRequested == 0)
        juce::Thread::sleep (100);
    return 0;
}
