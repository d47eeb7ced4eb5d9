#pragma once
// Capture on another machine over SSH: the system's ssh client runs a capture command there (tcpdump writing
// pcap to its standard output, or pacterra-capture where it is installed) and its output is the run's stream.
//
// ssh runs in batch mode: it never asks for a password (keys, the user's agent and configuration are used), and
// it verifies the host key as it always does: an unknown or changed key ends the run with ssh's reason. Nothing
// else is tried after a refusal. Our side builds no shell text from what the user typed: ssh gets an argument
// list, and the one remote command line it carries quotes the interface and filter for the remote shell.
#include "capture/CaptureSource.h"

#include <optional>
#include <string>
#include <vector>

struct CRemoteTarget {
    static constexpr int kDefaultPort = 22;
    static constexpr const char* kDefaultCommand = "tcpdump -U -w -";

    std::string host;
    int port = kDefaultPort;
    std::string user;                    // empty: ssh's own choice
    std::string identity;                // a private key file; empty: ssh's own choice
    std::string interface;
    std::string filter;                  // libpcap's language, applied on the remote host; empty: none
    std::string command;                 // the remote capture command; empty: kDefaultCommand
    std::vector<std::string> sshOptions; // more "Key=Value" options for ssh (-o)
    std::string sshProgram = "ssh";      // a path, or a name looked up in PATH

    // ssh://[USER@]HOST[:PORT]/INTERFACE (an IPv6 address in brackets); nullopt with the reason.
    static std::optional<CRemoteTarget> FromUrl(const std::string& url, std::string& error);
    static bool IsUrl(const std::string& name) { return name.rfind("ssh://", 0) == 0; }
    std::string ToUrl() const;

    // The filter that leaves out the capture's own SSH connection: "not port P".
    static std::string OwnTrafficFilter(int port);
    // `filter` with that added (the filter alone when it already ends with it).
    static std::string WithoutOwnTraffic(const std::string& filter, int port);

    // A word quoted for a POSIX shell.
    static std::string Quote(const std::string& word);
    // The remote command line: the command with the interface and filter, quoted.
    std::string RemoteCommand() const;
    // ssh's arguments (without the program) that run `remoteCommand` on the host.
    std::vector<std::string> SshArguments(const std::string& remoteCommand) const;
    // Empty, or why ssh must not be given this option: none that turns off the host key check or batch mode.
    static std::string CheckOption(const std::string& option);
};

// The remote host's interfaces, and whether pacterra-capture is installed there; false with ssh's reason.
// Waits at most `timeoutMs`.
bool ListRemoteInterfaces(const CRemoteTarget& target, int timeoutMs, std::vector<std::string>& interfaces,
                          bool& hasCaptureProgram, std::string& reason);

// The stream of a remote capture command, through ssh.
class CSshSource : public CProgramSource {
public:
    // The host, port, user and interface come from `url`, the rest from `settings`; `filter` is applied on
    // the remote host.
    CSshSource(const std::string& url, CRemoteTarget settings, const std::string& filter, int stopWaitMs);

protected:
    bool StartStream(CString& reason, int& outputFd, int& errorFd) override;
    void SetUpStream(CProgramStream& stream) override;
    CString EndReason(int waitStatus, const CString& readError) const override;

private:
    void TakeLine(const std::string& line);

    const std::string m_strUrl;
    CRemoteTarget m_target; // complete once the open parsed the URL
    // Capture thread only: what ssh and the remote command said.
    std::string m_strLastLine;
    std::string m_strProgramReason;
    std::optional<DWORD> m_received;
};
