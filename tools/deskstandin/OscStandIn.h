#pragma once

#include "desk/OscMessage.h"

#include <map>
#include <mutex>
#include <vector>

/** A networked desk on loopback, for tests, benchmarks and trying the desk
    panel without a desk at hand. It answers an OSC query (an address without
    arguments) with the value its table holds for that address, stores a set
    (one argument), and answers discovery on a second port. Switches make it
    misbehave the way real networks and desks do. It only ever binds and
    answers on 127.0.0.x. */
namespace deskstandin
{
class OscStandIn : private juce::Thread
{
public:
    struct Options
    {
        int controlPort = 0;    ///< 0: any free port
        int discoveryPort = 0;  ///< 0: any free port; -1: no discovery socket
        /** The loopback address it answers on, so that two stand-ins can be two
            desks at two addresses (127.0.0.2 is taken by the decoys). */
        juce::String address = "127.0.0.1";
    };

    /** One discovery answer; `fromOtherAddress` sends it from 127.0.0.2. */
    struct DiscoveryReply
    {
        juce::String text;
        bool fromOtherAddress = false;
    };

    OscStandIn();
    explicit OscStandIn (Options options);
    ~OscStandIn() override;

    /** Binds the sockets and starts answering; false when a port is taken. */
    bool start();

    int controlPort() const;
    int discoveryPort() const;

    // The table of values.
    void set (const juce::String& path, const cindral::wing::osc::Arg& value);
    void setInt (const juce::String& path, int value);
    void setText (const juce::String& path, const juce::String& value);
    void setFloat (const juce::String& path, float value);
    void remove (const juce::String& path);  ///< that address then goes unanswered
    bool has (const juce::String& path) const;
    cindral::wing::osc::Arg value (const juce::String& path) const;

    // Misbehaviour.
    void setSilent (bool silent);  ///< answer no query at all
    /** Before each answer, send a decoy with a wrong value for the same
        address from 127.0.0.2, and a stale answer to the previous question. */
    void setStrayReplies (bool stray);
    /** When `path` is set to anything, store `stored` instead (the desk moved it). */
    void storeInsteadOnSet (const juce::String& path, const cindral::wing::osc::Arg& stored);
    /** Drop the next `count` sets of `path`. */
    void ignoreSets (const juce::String& path, int count);
    void setDiscoveryReplies (std::vector<DiscoveryReply> replies);
    /** Cuts the network between the computer and the desk once `sets` more
        values have been taken: from then on nothing reaches the desk and
        nothing comes back (queries, sets and "/xinfo" alike) until `mendLink`. */
    void cutLinkAfterSets (int sets);
    void mendLink();

    /** One answer to an X32's "/xinfo" question, which comes on the control port. */
    struct XinfoReply
    {
        cindral::wing::osc::Message message;
        bool fromOtherAddress = false;  ///< sent from 127.0.0.2
    };
    /** Answer "/xinfo" with these (the X32 mode); none: "/xinfo" is an ordinary address. */
    void setXinfoReplies (std::vector<XinfoReply> replies);

    // What it received.
    int timesAsked (const juce::String& path) const;
    int timesSet (const juce::String& path) const;
    std::vector<cindral::wing::osc::Message> received() const;  ///< every decoded message, in order
    int discoveryRequests() const;  ///< WING discovery and "/xinfo" questions
    void clearLog();

private:
    void run() override;
    void handleControl();
    void handleDiscovery();

    Options options;
    juce::DatagramSocket control { false }, discovery { false }, other { false };
    bool otherBound = false;

    mutable std::mutex lock;
    std::map<juce::String, cindral::wing::osc::Arg> table;
    std::map<juce::String, cindral::wing::osc::Arg> storedInstead;
    std::map<juce::String, int> setsToIgnore, asked, sets;
    std::vector<cindral::wing::osc::Message> log;
    std::vector<DiscoveryReply> discoveryReplies;
    std::vector<XinfoReply> xinfoReplies;
    int discoveryCount = 0;
    bool silent = false, stray = false, linkCut = false;
    int setsBeforeCut = -1;
    juce::String previousQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscStandIn)
};
} // namespace deskstandin
