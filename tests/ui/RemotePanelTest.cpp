/*
 * Checks the panel through which phones reach the app: which network addresses become links, the
 * QR code of the first link, whether the texts fit their boxes, and how the switch and the PIN
 * button act on a real server. The plain tests call functions directly. The fixture builds a
 * server, a settings file in a temporary folder and a panel that is fed a fixed address list, so
 * the machine's own network does not matter. The panel uses the server and the settings, so it is
 * made after them and destroyed before them. Clicks arrive as posted messages, so the click helper
 * pumps the loop until the handler has run.
 */
#include "ui/CindralLookAndFeel.h"
#include "ui/QrImage.h"
#include "ui/RemoteAddresses.h"
#include "ui/RemotePanel.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "halvoui/Fonts.h"

#include "tests/common/TestSupport.h"
#include "tests/remote/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Keeps order and duplicates, so what gets filtered is decided by the code under test.
juce::Array<juce::IPAddress> ips (std::initializer_list<const char*> texts)
{
    juce::Array<juce::IPAddress> list;
    for (auto* t : texts)
        list.add (juce::IPAddress (t));
    return list;
}

TEST (RemoteAddresses, OnlyAddressesAPhoneCanReach)
{
    // The expected links are in input order. Order matters because the panel makes its QR code
    // from the first link.
    struct Case { std::vector<const char*> in; juce::StringArray out; };
    const std::vector<Case> cases {
        { { "192.168.1.20" }, { "http://192.168.1.20:8421" } },
        { { "127.0.0.1", "192.168.1.20", "10.0.0.5" }, { "http://192.168.1.20:8421", "http://10.0.0.5:8421" } },
        { { "10.0.0.5", "10.0.0.5" }, { "http://10.0.0.5:8421" } },
        { { "127.0.0.1", "169.254.3.4" }, {} },          // link-local and loopback only: no network
        { { "127.0.1.1" }, {} },
        { { "169.254.0.1", "172.16.0.9" }, { "http://172.16.0.9:8421" } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        // The table holds vectors, which ips() does not take, so the list is filled here by hand.
        juce::Array<juce::IPAddress> list;
        for (auto* t : c.in)
            list.add (juce::IPAddress (t));
        EXPECT_EQ (cindral::remoteUrls (list, 8421), c.out) << c.in.size();
    }
    // The IPv6 loopback address is dropped and the IPv4 one stays, with the port taken from the
    // argument.
    juce::Array<juce::IPAddress> withSix { juce::IPAddress ("::1"), juce::IPAddress ("192.168.0.2") };
    EXPECT_EQ (cindral::remoteUrls (withSix, 8420), juce::StringArray { "http://192.168.0.2:8420" });
}

TEST (RemotePanelText, PhonesSeen)
{
    EXPECT_EQ (cindral::RemotePanel::clientsText (0), "No phones yet");
    EXPECT_EQ (cindral::RemotePanel::clientsText (1), "1 phone or tablet");
    EXPECT_EQ (cindral::RemotePanel::clientsText (3), "3 phones or tablets");
}

/** Writes the image as PNG and reads it back with a real QR reader (zbarimg). */
juce::String decodeQr (const juce::Image& image, const juce::File& folder)
{
    // If the reader cannot be started, the result is a message in brackets, which then shows up in
    // the caller's failed comparison.
    const auto file = folder.getChildFile ("qr.png");
    // FileOutputStream appends to an existing file, and callers decode several codes in one
    // folder, so the old picture must go first.
    file.deleteFile();
    {
        // The inner scope flushes and closes the file before the reader opens it.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    juce::ChildProcess zbar;
    if (! zbar.start (juce::StringArray { "zbarimg", "--quiet", "--raw", file.getFullPathName() },
                      juce::ChildProcess::wantStdOut))
        return "(zbarimg is missing: run tools/install-deps.sh)";
    // Output is read before waiting for the exit, since a child blocked on a full pipe would never
    // end. trimEnd() drops the line break after the decoded text.
    const auto text = zbar.readAllProcessOutput().trimEnd();
    zbar.waitForProcessToFinish (5000);
    return text;
}

TEST (RemotePanelText, EveryTextFitsItsBoxInWholeWords)
{
    cindral::theme::startUp();
    using cindral::RemotePanel;
    using halvoui::FontKind;
    // The fonts are set here and not read from the panel, so a text size changed there has to be
    // changed here too for the check to mean anything.
    auto face = [] (FontKind kind, float height) { return halvoui::font (kind, height); };
    struct Case
    {
        const char* what;
        // These three are handed to layout(), because the boxes depend on the state of the panel.
        bool running, qr;
        int addresses;
        juce::String text;
        juce::Font font;
        // A pointer to member names the box to test, so each row can carry its choice before any
        // layout has been computed.
        RemotePanel::TextBox RemotePanel::Layout::*box;
    };
    const Case cases[] {
        { "subtitle", false, false, 0, RemotePanel::subtitleText, face (FontKind::regular, 13.0f), &RemotePanel::Layout::subtitle },
        { "remote off", false, false, 0, RemotePanel::offText, face (FontKind::regular, 14.0f), &RemotePanel::Layout::offText },
        { "no network", true, false, 0, RemotePanel::noNetworkText, face (FontKind::regular, 13.0f), &RemotePanel::Layout::noNetwork },
        { "hint", true, true, 1, RemotePanel::hintText, face (FontKind::regular, 12.5f), &RemotePanel::Layout::hint },
        { "hint, two addresses", true, true, 2, RemotePanel::hintText, face (FontKind::regular, 12.5f), &RemotePanel::Layout::hint },
    };
    for (const auto& c : cases)
    {
        // The layout is worked out for this row's state, then the row's pointer picks one box from
        // it.
        const auto box = RemotePanel::layout ({ 620, 560 }, c.running, c.qr, c.addresses).*(c.box);
        EXPECT_TRUE (cindral::textfit::fits (c.text, c.font, box.area, box.maxLines)) << c.what;
        // Wraps at the box's real width; a line ending in a hyphen would mean that "Wi-Fi" was
        // split.
        for (const auto& line : cindral::textfit::wrapAtSpaces (c.text, c.font, (float) box.area.getWidth()))
            EXPECT_FALSE (line.endsWith ("-")) << c.what << ": a word torn at its hyphen";
    }

    // The values, at their longest: a PIN, two addresses, many phones.
    const auto parts = RemotePanel::layout ({ 620, 560 }, true, true, 2);
    // The index ties these strings to the fonts below and to parts.values: 0 is the PIN, 1 the
    // addresses, 2 the phone count. The addresses contain a line break, so their box must allow
    // two lines.
    const juce::String values[] { "9999", "http://192.168.100.200:8429\nhttp://172.16.100.200:8429",
                                  RemotePanel::clientsText (12) };
    const juce::Font fonts[] { face (FontKind::medium, 34.0f), face (FontKind::medium, 14.0f), face (FontKind::medium, 15.0f) };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (cindral::textfit::fits (values[i], fonts[i], parts.values[i].area, parts.values[i].maxLines)) << values[i];
}

TEST (TextFit, WrapsAtSpacesOnly)
{
    cindral::theme::startUp();
    const auto font = halvoui::font (halvoui::FontKind::regular, 12.5f);
    const juce::String text = "Phones must be on the same Wi-Fi as this computer.";
    const float whole = font.getStringWidthFloat (text);
    struct Case { float width; juce::StringArray lines; };
    // The first width has 1 px to spare. The second equals the first line exactly, so an exact fit
    // must not wrap. The third has room for "Wi" but not "Wi-Fi", so the whole word moves down. At
    // 1 px no word fits, and each gets its own line uncut.
    const Case cases[] {
        { whole + 1.0f, { text } },
        { font.getStringWidthFloat ("Phones must be on the same Wi-Fi"), { "Phones must be on the same Wi-Fi", "as this computer." } },
        { font.getStringWidthFloat ("Phones must be on the same Wi"), { "Phones must be on the same", "Wi-Fi as this computer." } },
        { 1.0f, juce::StringArray::fromTokens (text, " ", {}) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::textfit::wrapAtSpaces (text, font, c.width), c.lines) << c.width;
    // A line break in the text splits it even when the width would hold both words.
    EXPECT_EQ (cindral::textfit::wrapAtSpaces ("one\ntwo", font, 500.0f), juce::StringArray ({ "one", "two" }));
}

TEST (QrImage, ReadsBackAsTheExactAddress)
{
    const auto folder = testing_support::makeTempFolder ("qr");
    for (const juce::String url : { "http://192.168.1.20:8420", "http://10.0.0.5:8429" })
    {
        const auto image = cindral::qrImage (url);
        ASSERT_TRUE (image.isValid());
        // As 32 is itself a multiple of 8, this holds exactly when the image width is a multiple
        // of 8.
        EXPECT_EQ ((image.getWidth() - 32) % 8, 0);
        EXPECT_EQ (image.getPixelAt (8, 8), juce::Colours::white) << "quiet border";
        EXPECT_EQ (decodeQr (image, folder), url);
    }
    // Failure is reported as an invalid image, so callers have to test isValid() before they draw.
    EXPECT_FALSE (cindral::qrImage ({}).isValid());
    // The largest QR version holds 2953 bytes, so 4000 characters cannot be encoded.
    EXPECT_FALSE (cindral::qrImage (juce::String::repeatedString ("x", 4000)).isValid()) << "too long for any version";
}

class RemotePanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        // The default look is only borrowed, so TearDown() must unset it before the member is
        // destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        folder = testing_support::makeTempFolder ("remote-panel");
        juce::PropertiesFile::Options o;
        o.applicationName = "RemotePanelTest";
        o.filenameSuffix = "settings";
        // Settings go to the temporary folder, so a PIN saved by a test never reaches a user's
        // real settings.
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), o);
        server = std::make_unique<cindral::RemoteServer> (host);
        // A fixed PIN lets the tests send a request that is known to be right, and later one that
        // is known to be out of date.
        server->setPin ("4821");
        server->setPortRange (0, 0);   // any free port: no other program decides the result
    }

    void TearDown() override
    {
        // The panel holds a reference to the server, so it goes first. The look is unset last,
        // when the panel no longer uses it.
        panel.reset();
        server.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The list is copied into the lambda, so the panel can ask for it again after the caller's
    // copy is gone.
    void makePanel (juce::Array<juce::IPAddress> list)
    {
        panel = std::make_unique<cindral::RemotePanel> (*server, *settings, [list] { return list; });
        // The panel leaves starting and stopping to its owner. The result of start() is not passed
        // back, so the panel has to learn from the server whether it really runs.
        panel->onSwitch = [this] (bool on) {
            if (on)
                server->start();
            else
                server->stop();
        };
    }

    // Matches both the type and the exact text. It throws when nothing matches, so a changed label
    // fails the test instead of yielding a null pointer.
    template <typename ButtonType>
    ButtonType& button (const juce::String& text)
    {
        for (auto* child : panel->getChildren())
            if (auto* b = dynamic_cast<ButtonType*> (child); b != nullptr && b->getButtonText() == text)
                return *b;
        throw std::runtime_error ("no such button");
    }

    // triggerClick() only posts a message, so the handler is wrapped to signal when it has run.
    // The flag is set after the old handler returns, so its effects are complete by then. The
    // button needs a handler of its own, because calling an empty std::function throws.
    void click (juce::Button& b)
    {
        bool clicked = false;
        auto old = b.onClick;
        b.onClick = [&] { old(); clicked = true; };
        b.triggerClick();
        testing_support::pumpMessagesUntil ([&] { return clicked; }, 2000);
        // The wrapper refers to locals of this function, so it must be taken off before returning.
        b.onClick = old;
    }

    /** Renders the panel, keeps the picture beside the build for a look. */
    juce::Image render (const juce::String& name)
    {
        // A scale of 1.0 keeps picture pixels equal to panel coordinates, which the pixel checks
        // rely on.
        auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
        const auto file = juce::File (PONDERA_BUILD_DIR).getChildFile ("screens/remote-panel-" + name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    // Asks the server for its state as a phone would, at the port it really got. The callers look
    // at the status: 200 for the current PIN, 401 for an old one.
    remote_test::Reply stateWith (const std::string& pin)
    {
        return remote_test::exchange (server->getPort(), remote_test::getRequest ("/api/state", "x-halvo-pin: " + pin),
                                      remote_test::Pump::none);
    }

    // Declared first so that it is destroyed last, after the panel. The host likewise comes before
    // the server that is built on it.
    cindral::CindralLookAndFeel look;
    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    remote_test::ScriptedHost host;
    std::unique_ptr<cindral::RemoteServer> server;
    std::unique_ptr<cindral::RemotePanel> panel;
};

TEST_F (RemotePanelFixture, OffShowsNothingToScan)
{
    // The address is usable, but the server was never started, so no link and no code may appear.
    makePanel (ips ({ "192.168.1.20" }));
    EXPECT_FALSE (button<juce::ToggleButton> ("Remote on").getToggleState());
    EXPECT_FALSE (button<juce::TextButton> ("New PIN").isEnabled());
    EXPECT_TRUE (panel->getUrls().isEmpty());
    EXPECT_FALSE (panel->getQrImage().isValid());
    EXPECT_EQ (panel->getClients(), 0);
    const auto image = render ("off");
    // This comes to (139, 254), a point within the area where the code would be drawn; it must
    // show the plain panel colour.
    EXPECT_EQ (image.getPixelAt (24 + 115, 24 + 30 + 36 + 44 + 120), cindral::theme::colour::panel) << "no QR code";
}

TEST_F (RemotePanelFixture, NoNetworkShowsTheAmberTextAndADash)
{
    // The server is started before the panel exists, so the panel has to pick up the running state
    // when it is built.
    ASSERT_TRUE (server->start());
    makePanel (ips ({ "127.0.0.1", "169.254.3.4" }));
    EXPECT_TRUE (button<juce::ToggleButton> ("Remote on").getToggleState());
    EXPECT_TRUE (panel->getUrls().isEmpty());
    EXPECT_FALSE (panel->getQrImage().isValid());
    const auto image = render ("no-network");
    // Smoothed text has no single pixel that is sure to be amber, so the area is searched for one
    // with much red and little blue. Both loops stop at the first hit.
    bool amber = false;
    for (int y = 134; y < 214 && ! amber; ++y)
        for (int x = 24; x < 254 && ! amber; ++x)
            amber = image.getPixelAt (x, y).getRed() > 150 && image.getPixelAt (x, y).getBlue() < 120;
    EXPECT_TRUE (amber);
}

TEST_F (RemotePanelFixture, TwoInterfacesGiveTwoLinesAndTheCodeOfTheFirst)
{
    ASSERT_TRUE (server->start());
    makePanel (ips ({ "127.0.0.1", "192.168.1.20", "10.0.0.5" }));
    // With the range 0 to 0 the port is only known once the server has started, so the expected
    // links are built from it.
    const auto port = juce::String (server->getPort());
    EXPECT_EQ (panel->getUrls(), (juce::StringArray { "http://192.168.1.20:" + port, "http://10.0.0.5:" + port }));
    ASSERT_TRUE (panel->getQrImage().isValid());
    EXPECT_EQ (decodeQr (panel->getQrImage(), folder), "http://192.168.1.20:" + port);

    EXPECT_EQ (panel->getClients(), 0);
    // Reading the state with the right PIN is what makes a phone count. refresh() is called by
    // hand, so the test need not wait for the panel's own update.
    EXPECT_EQ (stateWith ("4821").status, 200);
    panel->refresh();
    EXPECT_EQ (panel->getClients(), 1) << "a phone that just read the state";

    const auto image = render ("running");
    // The point lies 6 px in and 6 px down from (24, 134), the corner of the code's area.
    EXPECT_EQ (image.getPixelAt (30, 140), juce::Colours::white) << "the white box behind the code";
}

TEST_F (RemotePanelFixture, NewPinLocksOutThePhonesOnTheOldOne)
{
    ASSERT_TRUE (server->start());
    makePanel (ips ({ "192.168.1.20" }));
    // Shows first that the old PIN works, so the 401 further down can only come from the change.
    EXPECT_EQ (stateWith ("4821").status, 200);

    click (button<juce::TextButton> ("New PIN"));
    const auto pin = server->getPin();
    EXPECT_NE (pin, "4821");
    EXPECT_EQ (pin.length(), 4);
    // Four characters and a value of at least 1000 together mean that the PIN has no leading zero.
    EXPECT_GE (pin.getIntValue(), 1000);
    EXPECT_EQ (settings->getValue ("remote.pin"), pin);
    EXPECT_EQ (stateWith ("4821").status, 401) << "the phone's next poll";
    EXPECT_EQ (stateWith (pin.toStdString()).status, 200);
}

TEST_F (RemotePanelFixture, ToggleStartsAndStopsTheServer)
{
    // The server starts out stopped, so the first click turns it on and the second turns it off.
    makePanel (ips ({ "192.168.1.20" }));
    auto& toggle = button<juce::ToggleButton> ("Remote on");
    click (toggle);
    EXPECT_TRUE (server->isRunning());
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (button<juce::TextButton> ("New PIN").isEnabled());
    EXPECT_EQ (panel->getUrls().size(), 1);
    click (toggle);
    EXPECT_FALSE (server->isRunning());
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (panel->getUrls().isEmpty());
}

TEST_F (RemotePanelFixture, AllPortsBusyLeavesTheToggleOff)
{
    remote_test::OwnedPorts ports (10);   // every port of the server's range held by the test
    ASSERT_TRUE (ports.ok());
    // The server may now only try ports that are already taken, so start() must fail.
    server->setPortRange (ports.first(), ports.last());
    makePanel (ips ({ "192.168.1.20" }));
    auto& toggle = button<juce::ToggleButton> ("Remote on");
    // The click itself switches the toggle on. As the server did not start, the panel has to put
    // it back to off.
    click (toggle);
    EXPECT_FALSE (server->isRunning());
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (button<juce::TextButton> ("New PIN").isEnabled());
}
} // namespace
