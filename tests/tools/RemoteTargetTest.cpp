// What a remote capture asks ssh and the remote shell to do, built from what the user typed.
#include "capture/RemoteCapture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

TEST(RemoteTarget, UrlsNameHostPortUserAndInterface)
{
    struct Case {
        const char* url;
        bool valid;
        const char* user;
        const char* host;
        int port;
        const char* interface;
    };
    // The accepted rows fix the parsing: with no port given it is 22, and an absent user gives an
    // empty string. In "a@b@[fe80::1]:2022" the last @ ends the user, "a@b", and the brackets are
    // dropped from the host. Refused ports are empty or outside 1 to 65535, and a host that begins
    // with a dash is refused because ssh could read it as an option.
    const Case cases[] = {
        {"ssh://ann@server/eth0", true, "ann", "server", 22, "eth0"},
        {"ssh://server:2222/any", true, "", "server", 2222, "any"},
        {"ssh://a@b@[fe80::1]:2022/en0", true, "a@b", "fe80::1", 2022, "en0"},
        {"ssh://server/", false, "", "", 0, ""},
        {"ssh://server", false, "", "", 0, ""},
        {"ssh://server:0/lo", false, "", "", 0, ""},
        {"ssh://server:70000/lo", false, "", "", 0, ""},
        {"ssh://server:/lo", false, "", "", 0, ""},
        {"ssh://-oProxyCommand=x/lo", false, "", "", 0, ""},
        {"ssh://@server/lo", false, "", "", 0, ""},
        {"ssh://server/lo/x", false, "", "", 0, ""},
        {"http://server/lo", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        const auto target = CRemoteTarget::FromUrl(c.url, error);
        // An assertion, since the comparisons below dereference the target.
        ASSERT_EQ(target.has_value(), c.valid) << error;
        if (!c.valid) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(target->user, c.user);
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->interface, c.interface);
        // The round trip matters most for fe80::1, whose own colons must not be taken for the port
        // separator when the URL is parsed again.
        EXPECT_EQ(CRemoteTarget::FromUrl(target->ToUrl(), error)->host, c.host) << target->ToUrl();
    }
}

// The remote shell gets the interface and the filter as one word each, whatever they hold: run here through
// sh with a command that prints its arguments.
TEST(RemoteTarget, TheRemoteShellGetsInterfaceAndFilterAsTyped)
{
    CRemoteTarget target;
    // The first quote would close a single-quoted word, so the touch would run as its own command
    // if the quote were not escaped.
    target.interface = "lo'; touch /tmp/x; '";
    target.filter = "not port 22 and $(id) `id` \"q\" \\";
    // The shell receives two backslashes before the n and reduces them to one, so printf sees
    // [%s]\n. It repeats that format for each argument, giving one bracketed line per word.
    target.command = "printf [%s]\\\\n";
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString(target.RemoteCommand())});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "[-i]\n[" + target.interface + "]\n[" + target.filter + "]\n");

    // With the capture program, its own options.
    target.command = "/opt/bin/pacterra-capture";
    target.filter.clear();
    // Each quote inside the value becomes '\'': close, escaped quote, reopen. The empty filter
    // adds no --bpf.
    EXPECT_EQ(target.RemoteCommand(), "/opt/bin/pacterra-capture --device 'lo'\\''; touch /tmp/x; '\\'''");
    // The program is still recognised behind a sudo prefix.
    target.command = "sudo -n pacterra-capture";
    target.interface = "eth0";
    target.filter = "udp";
    EXPECT_EQ(target.RemoteCommand(), "sudo -n pacterra-capture --device 'eth0' --bpf 'udp'");
}

TEST(RemoteTarget, SshRunsInBatchModeAndKeepsItsHostKeyCheck)
{
    CRemoteTarget target;
    target.host = "server";
    target.port = 2222;
    target.user = "ann";
    target.identity = "/keys/id";
    target.sshOptions = {"UserKnownHostsFile=/k"};
    const auto args = target.SshArguments("remote command");
    // Our options come first: ssh keeps the first value it gets.
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0], "-o");
    EXPECT_EQ(args[1], "BatchMode=yes");
    // Looks for the words side by side and in order, so an option separated from its value does
    // not pass.
    const auto has = [&args](const std::vector<std::string>& run) {
        return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
    };
    EXPECT_TRUE(has({"-p", "2222"}));
    EXPECT_TRUE(has({"-l", "ann"}));
    EXPECT_TRUE(has({"-i", "/keys/id"}));
    EXPECT_TRUE(has({"-o", "UserKnownHostsFile=/k"}));
    EXPECT_TRUE(has({"--", "server", "remote command"}));
    EXPECT_EQ(args.back(), "remote command");
    for (const std::string& arg : args)
        EXPECT_EQ(arg.find("StrictHostKeyChecking"), std::string::npos);

    // Names match in any case and with a space for the equals sign; a name without a value is
    // refused too.
    for (const char* refused : {"StrictHostKeyChecking=no", "stricthostkeychecking no", "BatchMode=no",
                                "PasswordAuthentication=yes", "UserKnownHostsFile"})
        EXPECT_FALSE(CRemoteTarget::CheckOption(refused).empty()) << refused;
    EXPECT_EQ(CRemoteTarget::CheckOption("UserKnownHostsFile=/k"), "");

    EXPECT_EQ(CRemoteTarget::WithoutOwnTraffic("", 22), "not port 22");
    // The parentheses make the exclusion apply to the whole filter. In the next case the filter
    // already excludes the port and comes back unchanged.
    EXPECT_EQ(CRemoteTarget::WithoutOwnTraffic("tcp or udp", 2222), "(tcp or udp) and not port 2222");
    EXPECT_EQ(CRemoteTarget::WithoutOwnTraffic("udp and not port 22", 22), "udp and not port 22");
}
