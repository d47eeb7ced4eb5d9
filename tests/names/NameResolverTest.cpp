/*
 * Checks how MAC addresses, ports and IP addresses become names, and how those names are put on a
 * packet tree. The fixture writes a small vendor registry and a hosts file into a temporary folder
 * and points the resolver at them, so vendor and hosts-file names do not depend on the machine.
 * Tests choose what is looked up through SetSwitches, whose setting holds until the next call;
 * googletest builds a new fixture for each test, so no switch or learned name carries over.
 */
#include "names/NameResolver.h"
#include "names/TreeNames.h"

#include "FrameBuilder.h"
#include "decode/PacketTreeBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {
// A failed ASSERT returns from this helper only, so SetUp goes on to its next step.
void WriteFile(const QString& path, const char* text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), static_cast<qint64>(std::strlen(text)));
}

// A small registry and hosts file, as ieee-data and /etc/hosts write them.
class NameResolverTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteFile(m_dir.filePath("oui.csv"), "Registry,Assignment,Organization Name,Organization Address\n"
                                             "MA-L,00A0C9,Intel Corporation,Hillsboro OR US\n"
                                             "MA-L,001A2B,\"Ayecom Technology Co., Ltd.\",Taipei TW\n"
                                             "MA-L,70B3D5,IEEE Registration Authority,Piscataway NJ US\n");
        // Nine hex digits make a 36-bit prefix inside the 70B3D5 block of oui.csv, so one address
        // can match both files and the longer match has to win.
        WriteFile(m_dir.filePath("oui36.csv"), "Registry,Assignment,Organization Name,Organization Address\n"
                                               "MA-S,70B3D5F2F,Special Devices Inc,Somewhere\n");
        WriteFile(m_dir.filePath("hosts"), "# comment\n10.0.0.1\tweb.example web\n::1 ip6-localhost\n"
                                           "192.168.1.10 printer.example # trailing\n");
        m_names.SetRegistryFolder(m_dir.path().toStdString());
        m_names.SetHostsFile(m_dir.filePath("hosts").toStdString());
    }

    // Declared before the resolver and so destroyed after it: the folder outlives its reader.
    QTemporaryDir m_dir;
    CNameResolver m_names;
};

const BYTE kIntel[6] = {0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
const BYTE kAyecom[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
// The first nine digits are 70B3D5F2F, the oui36.csv entry; kBlock shares only the first six and
// falls back to the block's owner.
const BYTE kSmall[6] = {0x70, 0xB3, 0xD5, 0xF2, 0xF1, 0x02};
const BYTE kBlock[6] = {0x70, 0xB3, 0xD5, 0x01, 0x02, 0x03};
const BYTE kUnknown[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const BYTE kWeb[4] = {10, 0, 0, 1};
const BYTE kPrinter[4] = {192, 168, 1, 10};
}

TEST_F(NameResolverTest, MacVendorsComeFromTheLongestRegisteredPrefix)
{
    // A name is the first word of the organization and the last three bytes, even where the 36-bit
    // prefix reaches into those bytes.
    const struct {
        const BYTE* mac;
        const char* name;
    } cases[] = {
        {kIntel, "Intel_14:c8:29"},   {kAyecom, "Ayecom_3c:4d:5e"}, {kSmall, "Special_f2:f1:02"},
        {kBlock, "IEEE_01:02:03"},    {kUnknown, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_names.MacName(c.mac), c.name);
    CNameSwitches off;
    off.physical = false;
    m_names.SetSwitches(off);
    EXPECT_EQ(m_names.MacName(kIntel), "");
}

TEST_F(NameResolverTest, PortNamesComeFromTheServicesDatabase)
{
    EXPECT_EQ(m_names.PortName(443, true), "https");
    EXPECT_EQ(m_names.PortName(53, false), "domain");
    EXPECT_EQ(m_names.PortName(1, false), "");
    CNameSwitches off;
    off.transport = false;
    m_names.SetSwitches(off);
    EXPECT_EQ(m_names.PortName(443, true), "");
}

TEST_F(NameResolverTest, HostNamesComeFromTheCapturesAnswersThenTheHostsFileAndNothingIsAskedWhileOff)
{
    EXPECT_EQ(m_names.HostName(kWeb, 4), ""); // the network switch is off by default
    // The empty answer given while the switch was off must not stick: the same address gets its
    // name below.
    CNameSwitches on;
    on.network = true;
    m_names.SetSwitches(on);
    EXPECT_EQ(m_names.HostName(kWeb, 4), "web.example");
    EXPECT_EQ(m_names.HostName(kPrinter, 4), "printer.example");
    BYTE loopback6[16] = {};
    loopback6[15] = 1;
    EXPECT_EQ(m_names.HostName(loopback6, 16), "ip6-localhost");
    // The capture's own answers come first.
    m_names.AddDnsAnswer(kWeb, 4, "www.seen.in.capture");
    EXPECT_EQ(m_names.HostName(kWeb, 4), "www.seen.in.capture");
    // Without the external resolver an unknown address stays a number and nothing is queued.
    const BYTE loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(m_names.HostName(loopback, 4), "");
    EXPECT_EQ(m_names.GetPendingCount(), 0);
}

TEST_F(NameResolverTest, TheExternalResolverAnswersLaterOffTheCallersThread)
{
    // Atomic because the notifier may run on another thread while the test polls the count.
    std::atomic<int> notified = 0;
    m_names.SetNotifier([&] { ++notified; });
    CNameSwitches on;
    on.network = on.external = true;
    m_names.SetSwitches(on);
    // The system's own hosts file names the loopback address: no packet leaves the machine.
    const BYTE loopback[4] = {127, 0, 0, 1};
    // The first call only queues the lookup and returns at once with no name.
    EXPECT_EQ(m_names.HostName(loopback, 4), "");
    // qWaitFor keeps processing events while it waits, so a notification that needs the event loop
    // gets through too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 20000));
    // The name itself depends on the machine, so only its presence is checked.
    EXPECT_FALSE(m_names.HostName(loopback, 4).empty());
    EXPECT_EQ(m_names.GetPendingCount(), 0);
}

TEST_F(NameResolverTest, TheTreeShowsNamesBesideTheRawValues)
{
    CNameSwitches all;
    all.network = true;
    m_names.SetSwitches(all);
    const auto frame = FrameBuilder::Tcp().withPorts(1025, 443).withIps({10, 0, 0, 1}, {10, 9, 9, 9}).build();
    CPacketTree tree;
    ASSERT_TRUE(BuildPacketTree(1, frame.data(), static_cast<int>(frame.size()), tree));
    const CPacketTree raw = tree;
    AddNamesToTree(tree, CByteView(frame.data(), frame.size()), m_names);
    std::string changed;
    for (int i = 0; i < tree.GetCount(); ++i)
        if (tree.GetItem(i).text != raw.GetItem(i).text)
            changed += tree.GetItem(i).text.str() + "|";
    EXPECT_EQ(changed, "Dst Mac Address:00.1A.2B.3C.4D.5E (Ayecom_3c:4d:5e)|Src Mac Address:00.A0.C9.14.C8.29 "
                       "(Intel_14:c8:29)|Source address: [10.0.0.1] (web.example)|Destination Port: 443 (https)|");
    // Every switch off: the tree is as raw.
    m_names.SetSwitches({false, false, false, false, false});
    // Starts from the raw copy, since `tree` already carries names.
    CPacketTree plain = raw;
    AddNamesToTree(plain, CByteView(frame.data(), frame.size()), m_names);
    for (int i = 0; i < plain.GetCount(); ++i)
        EXPECT_EQ(plain.GetItem(i).text, raw.GetItem(i).text);
}

TEST(NameSwitches, LettersPickTheKinds)
{
    CNameSwitches switches;
    // Letters replace the whole set: physical and transport are on by default, yet "n" leaves
    // network alone.
    ASSERT_TRUE(CNameSwitches::FromLetters("n", switches));
    EXPECT_EQ(switches, (CNameSwitches{false, false, true, false, false}));
    ASSERT_TRUE(CNameSwitches::FromLetters("mtn", switches));
    EXPECT_EQ(switches, (CNameSwitches{true, true, true, false, false}));
    // One bad letter rejects the whole string, and the target keeps the "mtn" result rather than a
    // lone "m".
    EXPECT_FALSE(CNameSwitches::FromLetters("mx", switches));
    EXPECT_EQ(switches, (CNameSwitches{true, true, true, false, false}));
}
