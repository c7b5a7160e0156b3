/*
 * Plays a desk on the local machine, so that code which talks to one over UDP can be tested
 * without it. A thread waits on a control socket and, if wanted, a discovery socket. A control
 * message with arguments is stored in a table, and one without is a question answered from that
 * table. Tests fill the table, plan faults such as lost, ignored or altered sets, and read back
 * what arrived, all under the same lock the thread takes. The sockets must be bound by `start`
 * before the ports can be asked for.
 */
#include "tools/deskstandin/OscStandIn.h"

#include "desk/OscCodec.h"
#include "platform/OwnPort.h"

#include <poll.h>

namespace deskstandin
{
using cindral::wing::osc::Arg;
using cindral::wing::osc::Message;

namespace
{
const juce::String home { "127.0.0.1" };
// A second loopback address, used to send replies from a place the client never asked.
const juce::String elsewhere { "127.0.0.2" };

void sendMessage (juce::DatagramSocket& socket, const juce::String& host, int port, const Message& message)
{
    const auto bytes = cindral::wing::osc::encode (message);
    socket.write (host, port, bytes.getData(), (int) bytes.getSize());
}
} // namespace

OscStandIn::OscStandIn() : OscStandIn (Options {}) {}

OscStandIn::OscStandIn (Options o)
    : juce::Thread ("Desk stand-in"), options (o)
{
    discoveryReplies.push_back ({ "WING,127.0.0.1,Stand-in,ngc-full,STANDIN-1,3.0.5", false });
}

OscStandIn::~OscStandIn()
{
    // Its poll wakes every 20 ms; a forced stop would abort the test process,
    // so a loaded machine gets all the time it needs.
    stopThread (30000);
}

// Binds the sockets first and starts the thread last, so the thread never polls a socket that is
// still being set up. False means that a needed port could not be had or that the thread did not
// start.
bool OscStandIn::start()
{
    // Anything outside loopback falls back to the usual local address, and so does the one kept
    // for stray replies, which would otherwise no longer come from elsewhere.
    const auto address = options.address.startsWith ("127.") && options.address != elsewhere ? options.address : home;
    // A free port is one of its own: tests run side by side, and a desk
    // stand-in whose port another socket shares hears nothing.
    auto bind = [&] (juce::DatagramSocket& socket, int port, const juce::String& on)
    {
        return port == 0 ? platform::bindToOwnPort (socket, on) : socket.bindToPort (port, on);
    };
    if (! bind (control, options.controlPort, address))
        return false;
    if (options.discoveryPort >= 0 && ! bind (discovery, options.discoveryPort, address))
        return false;
    // Failing here is not an error. Discovery and xinfo replies then go out from the ordinary
    // socket, and the decoy is left out.
    otherBound = bind (other, 0, elsewhere);
    return startThread();
}

// The port really bound, which a test needs after asking for port 0.
int OscStandIn::controlPort() const { return control.getBoundPort(); }
int OscStandIn::discoveryPort() const { return discovery.getBoundPort(); }

void OscStandIn::set (const juce::String& path, const Arg& value)
{
    const std::lock_guard<std::mutex> guard (lock);
    table[path] = value;
}

void OscStandIn::setInt (const juce::String& path, int value) { set (path, Arg::integer (value)); }
void OscStandIn::setText (const juce::String& path, const juce::String& value) { set (path, Arg::text (value)); }
void OscStandIn::setFloat (const juce::String& path, float value) { set (path, Arg::real (value)); }

void OscStandIn::remove (const juce::String& path)
{
    const std::lock_guard<std::mutex> guard (lock);
    table.erase (path);
}

bool OscStandIn::has (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return table.count (path) != 0;
}

// An unknown path gives a default Arg. Use `has` to tell that from a stored value.
Arg OscStandIn::value (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = table.find (path);
    return it != table.end() ? it->second : Arg {};
}

void OscStandIn::setSilent (bool s)
{
    const std::lock_guard<std::mutex> guard (lock);
    silent = s;
}

void OscStandIn::setStrayReplies (bool s)
{
    const std::lock_guard<std::mutex> guard (lock);
    stray = s;
}

// Acts like a desk that rounds or corrects what it is sent: from now on, each set of this path
// that is not ignored stores `stored` instead.
void OscStandIn::storeInsteadOnSet (const juce::String& path, const Arg& stored)
{
    const std::lock_guard<std::mutex> guard (lock);
    storedInstead[path] = stored;
}

// The next `count` sets of this path are logged and counted but not stored. With 2, the third one
// takes effect.
void OscStandIn::ignoreSets (const juce::String& path, int count)
{
    const std::lock_guard<std::mutex> guard (lock);
    setsToIgnore[path] = count;
}

// With 2, two sets get through and the third cuts the link and is itself lost, along with every
// control message after it. Questions before that third set are still answered. Zero or less cuts
// at once.
void OscStandIn::cutLinkAfterSets (int count)
{
    const std::lock_guard<std::mutex> guard (lock);
    setsBeforeCut = count;
    linkCut = count <= 0;
}

void OscStandIn::mendLink()
{
    const std::lock_guard<std::mutex> guard (lock);
    // -1 means that no cut is planned. 0 would cut the link again at the next set.
    setsBeforeCut = -1;
    linkCut = false;
}

void OscStandIn::setDiscoveryReplies (std::vector<DiscoveryReply> replies)
{
    const std::lock_guard<std::mutex> guard (lock);
    discoveryReplies = std::move (replies);
}

// With an empty list, "/xinfo" is an ordinary path looked up in the table.
void OscStandIn::setXinfoReplies (std::vector<XinfoReply> replies)
{
    const std::lock_guard<std::mutex> guard (lock);
    xinfoReplies = std::move (replies);
}

int OscStandIn::timesAsked (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = asked.find (path);
    return it != asked.end() ? it->second : 0;
}

// Counts the ignored sets too, but not those lost after the link was cut.
int OscStandIn::timesSet (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = sets.find (path);
    return it != sets.end() ? it->second : 0;
}

std::vector<Message> OscStandIn::received() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return log;
}

int OscStandIn::discoveryRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return discoveryCount;
}

// Forgets what was received, but keeps the table and the planned faults.
void OscStandIn::clearLog()
{
    const std::lock_guard<std::mutex> guard (lock);
    log.clear();
    asked.clear();
    sets.clear();
    discoveryCount = 0;
}

void OscStandIn::run()
{
    while (! threadShouldExit())
    {
        pollfd fds[2] = { { control.getRawSocketHandle(), POLLIN, 0 }, { discovery.getRawSocketHandle(), POLLIN, 0 } };
        // With discovery off, only the first entry is handed to `poll`, so the unbound socket is
        // not looked at.
        const nfds_t count = options.discoveryPort >= 0 ? 2 : 1;
        // Wakes after 20 ms even when nothing arrives, so that a request to stop is noticed soon.
        if (::poll (fds, count, 20) <= 0)
            continue;
        if ((fds[0].revents & POLLIN) != 0)
            handleControl();
        if (count == 2 && (fds[1].revents & POLLIN) != 0)
            handleDiscovery();
    }
}

void OscStandIn::handleControl()
{
    char buffer[4096];
    juce::String sender;
    int senderPort = 0;
    const int got = control.read (buffer, (int) sizeof (buffer), false, sender, senderPort);
    Message message;
    if (got <= 0 || ! cindral::wing::osc::decode (buffer, (size_t) got, message))
        return;

    // A lock that can be released early, so that no reply is sent while a test is kept waiting for
    // it.
    std::unique_lock<std::mutex> guard (lock);
    // Tested before the countdown below: the set that brings the count to 0 still gets through,
    // and the next one finds 0 and cuts the link.
    if (! message.args.empty() && setsBeforeCut == 0)
        linkCut = true;
    if (linkCut)
        return;  // lost on the way: the desk never sees it
    // Logged before the planned faults are applied, so a test can see retries that the desk
    // ignored.
    log.push_back (message);

    if (! message.args.empty())
    {
        if (setsBeforeCut > 0)
            --setsBeforeCut;
        ++sets[message.address];
        auto& ignore = setsToIgnore[message.address];
        if (ignore > 0)
        {
            --ignore;
            return;
        }
        const auto instead = storedInstead.find (message.address);
        table[message.address] = instead != storedInstead.end() ? instead->second : message.args.front();
        return;
    }

    ++asked[message.address];
    if (message.address == "/xinfo" && ! xinfoReplies.empty())
    {
        ++discoveryCount;
        // Copied while locked, because a test may replace the list once the lock is released.
        const auto replies = xinfoReplies;
        guard.unlock();
        for (const auto& reply : replies)
            sendMessage (reply.fromOtherAddress && otherBound ? other : control, sender, senderPort, reply.message);
        return;
    }

    const auto it = table.find (message.address);
    // A silent desk has already logged and counted the question, so a test can tell "not asked"
    // from "not answered".
    if (silent || it == table.end())
        return;

    Message answer;
    answer.address = message.address;
    answer.args.push_back (it->second);
    // All that the replies need is taken out of the shared state before the lock goes.
    const bool sendStrays = stray;
    const auto stale = previousQuestion;
    previousQuestion = message.address;
    guard.unlock();

    // The strays go out ahead of the true answer, so a client that accepts the first packet gets a
    // wrong value. The decoy has the right path but the wrong sender, and the late one has the
    // right sender but the path of the question answered before.
    if (sendStrays)
    {
        Message decoy = answer;
        decoy.args = { Arg::text ("decoy") };
        if (otherBound)
            sendMessage (other, sender, senderPort, decoy);
        if (stale.isNotEmpty() && stale != answer.address)
        {
            Message late;
            late.address = stale;
            late.args = { Arg::integer (-77) };
            sendMessage (control, sender, senderPort, late);
        }
    }
    sendMessage (control, sender, senderPort, answer);
}

// Discovery is plain text, not OSC: exactly the five bytes of "WING?" count, and anything longer
// or shorter is dropped. A silent desk or a cut link does not stop these replies.
void OscStandIn::handleDiscovery()
{
    char buffer[512];
    juce::String sender;
    int senderPort = 0;
    const int got = discovery.read (buffer, (int) sizeof (buffer), false, sender, senderPort);
    if (got != 5 || juce::String (buffer, 5) != "WING?")
        return;

    std::vector<DiscoveryReply> replies;
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++discoveryCount;
        replies = discoveryReplies;
    }
    // Each reply goes to whoever asked, and several in the list look like several desks answering
    // one request.
    for (const auto& reply : replies)
    {
        auto& from = reply.fromOtherAddress && otherBound ? other : discovery;
        from.write (sender, senderPort, reply.text.toRawUTF8(), (int) reply.text.getNumBytesAsUTF8());
    }
}
} // namespace deskstandin
