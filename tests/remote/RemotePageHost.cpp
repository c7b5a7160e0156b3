// A stand-in for the application behind the remote server, for the browser
// tests of the remote page: it serves a scripted state, records every action
// and can be made slow.
//
//   remote_page_host <control.json> <actions.log> <pin>
//
// The control file is read again whenever it changes (like the application's
// cached state, a poll costs no parsing), so the test changes the state, the
// delay and the channel details by replacing it:
//   { "state": {...}, "delayMs": 0, "details": { "0": {...channel...} } }
// Each action is appended to the log as one line of JSON. The port goes to
// stdout as "PORT <n>"; the host quits when its stdin closes.

#include "remote/RemoteServer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace
{
class PageTestHost : public cindral::RemoteServer::Host
{
public:
    PageTestHost (juce::File controlFile, juce::File logFile)
        : control (std::move (controlFile)), log (std::move (logFile)) {}

    juce::String remoteState() override
    {
        read();
        std::lock_guard<std::mutex> guard (mutex);
        return stateText;
    }

    juce::var remoteAction (const juce::var& request) override
    {
        const auto current = read();
        {
            std::lock_guard<std::mutex> guard (mutex);
            log.appendText (juce::JSON::toString (request, true) + "\n");
        }
        if (const int delay = current["delayMs"]; delay > 0)
            juce::Thread::sleep (delay);

        auto* reply = new juce::DynamicObject();
        const auto action = request["action"].toString();
        if (action == "channel")
        {
            const auto detail = current["details"][juce::Identifier (request["channel"].toString())];
            reply->setProperty ("ok", detail.isObject());
            reply->setProperty ("message", detail.isObject() ? "" : "That channel is gone.");
            if (detail.isObject())
                reply->setProperty ("channel", detail);
        }
        else
        {
            reply->setProperty ("ok", true);
            reply->setProperty ("message", "Done: " + action);
            if (action == "control")
                reply->setProperty ("text", juce::String ((double) request["value"], 2));
        }
        return juce::var (reply);
    }

private:
    juce::var read()
    {
        std::lock_guard<std::mutex> guard (mutex);
        const auto modified = control.getLastModificationTime();
        const auto size = control.getSize();
        if (modified != readModified || size != readSize)
        {
            script = juce::JSON::parse (control.loadFileAsString());
            stateText = juce::JSON::toString (script["state"], true);
            readModified = modified;
            readSize = size;
        }
        return script;
    }

    const juce::File control, log;
    std::mutex mutex;
    juce::var script;
    juce::String stateText;
    juce::Time readModified;
    juce::int64 readSize = -1;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: remote_page_host <control.json> <actions.log> <pin>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI messageThread;
    PageTestHost host { juce::File (argv[1]), juce::File (argv[2]) };
    cindral::RemoteServer server (host);
    server.setPin (argv[3]);
    server.setPortRange (0, 0);   // any free port, told to the tests below
    if (! server.start())
    {
        std::cerr << "no port to listen on\n";
        return 1;
    }
    std::cout << "PORT " << server.getPort() << std::endl;

    std::thread watcher ([] {
        std::string line;
        while (std::getline (std::cin, line)) {}
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    server.stop();
    watcher.join();
    return 0;
}
