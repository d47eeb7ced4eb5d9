/*
 * Captures on another host by running the ssh client as a child process and reading the remote
 * command's output through it. CRemoteTarget turns a URL and settings into a remote command line
 * and an ssh argument list. ListRemoteInterfaces uses such arguments for one short run with a
 * deadline; CSshSource::StartStream passes them to StartProgram for the capture itself. Error
 * stream lines then reach TakeLine, which keeps the counters and the telling lines. EndReason
 * combines those with the exit status, so the error stream has to be taken in before the reason is
 * asked for.
 */
#include "capture/RemoteCapture.h"

#include "capture/CaptureDevice.h"
#include "capture/CaptureProgram.h"
#include "capture/ProgramStream.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {
// Used both to probe the remote host for the program and to recognise it in a configured command
// line.
constexpr const char* kCaptureProgram = "pacterra-capture";
// What the list command prints first when the capture program is there.
constexpr const char* kProgramMark = "=pacterra-capture";

bool StartsWith(const std::string& text, const char* prefix)
{
    // With a start position of 0, rfind tests just the beginning of the text instead of searching
    // all of it.
    return text.rfind(prefix, 0) == 0;
}

// The path of an executable `name` (kept as it is when it holds a slash), or empty.
std::string FindExecutable(const std::string& name)
{
    // As in a shell, a name with a slash bypasses the PATH search.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    // The first match wins, and an empty PATH entry means the current directory. The regular-file
    // test is needed because directories can pass the X_OK check too.
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// Lines of ssh and the remote command that tell nothing about why a run ended.
bool IsChatter(const std::string& line)
{
    // An empty line counts as chatter, so TakeLine can look at line.front() once this has returned
    // false.
    return line.empty() || StartsWith(line, "tcpdump: listening on") || StartsWith(line, "tcpdump: verbose output")
        || StartsWith(line, "tcpdump: data link type") || StartsWith(line, "Warning: Permanently added")
        || line.find(" packets captured") != std::string::npos
        || line.find(" packets received by filter") != std::string::npos
        || line.find(" packets dropped by ") != std::string::npos || StartsWith(line, "@@@");
}

// The number that begins `line`, as tcpdump's closing counters do.
std::optional<DWORD> LeadingNumber(const std::string& line)
{
    DWORD value = 0;
    // from_chars skips no leading blanks: "12 packets" gives 12, while " 12" or a number too large
    // for a DWORD gives no value.
    const auto result = std::from_chars(line.data(), line.data() + line.size(), value);
    return result.ec == std::errc() && result.ptr != line.data() ? std::optional(value) : std::nullopt;
}
}

std::optional<CRemoteTarget> CRemoteTarget::FromUrl(const std::string& url, std::string& error)
{
    // Set in advance so that each early return reports the expected form; a bad port replaces it,
    // and success clears it.
    error = "a remote capture is named ssh://[USER@]HOST[:PORT]/INTERFACE, not '" + url + "'";
    if (!IsUrl(url))
        return std::nullopt;
    const std::string rest = url.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash + 1 == rest.size())
        return std::nullopt;
    // The slash must be followed by something, and a second slash in the interface is refused
    // further down.
    CRemoteTarget target;
    target.interface = rest.substr(slash + 1);
    std::string authority = rest.substr(0, slash);
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        target.user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (target.user.empty())
            return std::nullopt;
    }
    std::string portText;
    // Brackets keep the colons of an IPv6 address apart from the one before the port. After the
    // closing bracket, nothing or a colon with a port may follow.
    if (StartsWith(authority, "[")) {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        target.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return std::nullopt;
        portText = after.empty() ? std::string() : after.substr(1);
        if (!after.empty() && portText.empty())
            return std::nullopt;
    } else if (const auto colon = authority.find(':'); colon != std::string::npos) {
        // The first colon splits, so an IPv6 address without brackets fails: fe80::1 gives the
        // host fe80 and the port text ":1", which is not a number.
        target.host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
        if (portText.empty())
            return std::nullopt;
    } else {
        target.host = authority;
    }
    // A host that looks like an option would be one to ssh.
    if (target.host.empty() || target.host[0] == '-' || target.interface.find('/') != std::string::npos)
        return std::nullopt;
    // Without port text the port keeps the value a new CRemoteTarget starts with. Otherwise the
    // whole text must be a number, so 22x is refused.
    if (!portText.empty()) {
        int port = 0;
        const auto result = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() || port < 1 || port > 65535) {
            error = "the port of " + url + " is not a number from 1 to 65535";
            return std::nullopt;
        }
        target.port = port;
    }
    error.clear();
    return target;
}

std::string CRemoteTarget::ToUrl() const
{
    std::string url = "ssh://";
    if (!user.empty())
        url += user + "@";
    // A colon in the host means an IPv6 address, which gets back the brackets that FromUrl
    // removed.
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != kDefaultPort)
        url += ":" + std::to_string(port);
    return url + "/" + interface;
}

std::string CRemoteTarget::OwnTrafficFilter(int port)
{
    // The ssh connection carries the captured frames. Capturing its own packets would produce more
    // traffic to capture, and so on without end.
    return "not port " + std::to_string(port);
}

std::string CRemoteTarget::WithoutOwnTraffic(const std::string& filter, int port)
{
    const std::string own = OwnTrafficFilter(port);
    if (filter.empty())
        return own;
    // Makes repeated calls harmless: "tcp" with port 22 becomes "(tcp) and not port 22", and
    // passing that in again returns it unchanged.
    if (filter.size() >= own.size() && filter.compare(filter.size() - own.size(), own.size(), own) == 0)
        return filter;
    // The brackets keep an "or" in the filter from binding more loosely than the added "and".
    return "(" + filter + ") and " + own;
}

std::string CRemoteTarget::Quote(const std::string& word)
{
    // Inside single quotes a POSIX shell treats everything literally except the quote itself. That
    // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string CRemoteTarget::RemoteCommand() const
{
    const std::string base = command.empty() ? std::string(kDefaultCommand) : command;
    // The command is the user's own remote command line; what we add to it is quoted.
    // The capture program, also behind sudo or the like, takes its own options.
    bool ours = false;
    // Looks at each word, so "sudo -n /usr/bin/pacterra-capture" is recognised by the slash and
    // name at its end. For interface eth0 it then gets --device 'eth0', where another command gets
    // -i 'eth0'.
    std::istringstream words(base);
    for (std::string word; words >> word;)
        ours = ours || word == kCaptureProgram || word.ends_with(std::string("/") + kCaptureProgram);
    std::string line = base + (ours ? " --device " : " -i ") + Quote(interface);
    if (!filter.empty())
        line += (ours ? " --bpf " : " ") + Quote(filter);
    return line;
}

std::vector<std::string> CRemoteTarget::SshArguments(const std::string& remoteCommand) const
{
    // ssh takes the first value it is given for an option: ours come first. A dead connection is noticed
    // within half a minute.
    std::vector<std::string> args{"-o", "BatchMode=yes", "-o", "ConnectTimeout=15", "-o", "ServerAliveInterval=10",
                                  "-o", "ServerAliveCountMax=3"};
    for (const std::string& option : sshOptions) {
        args.push_back("-o");
        args.push_back(option);
    }
    // The captured data is binary: -T asks for no terminal, which could alter bytes, and -e none
    // turns off the escape character.
    args.insert(args.end(), {"-p", std::to_string(port), "-T", "-e", "none"});
    if (!user.empty())
        args.insert(args.end(), {"-l", user});
    // IdentitiesOnly makes ssh offer the configured identities and not further keys that an agent
    // holds.
    if (!identity.empty())
        args.insert(args.end(), {"-i", identity, "-o", "IdentitiesOnly=yes"});
    // The double dash ends ssh's options, so the host is read as a host. The remote command is one
    // argument, which the shell on the other side splits, hence the quoting in RemoteCommand.
    args.insert(args.end(), {"--", host, remoteCommand});
    return args;
}

// Returns the message for a refused option, or an empty string when it is accepted.
std::string CRemoteTarget::CheckOption(const std::string& option)
{
    // ssh accepts both Key=Value and "Key Value" and ignores case in the key, so
    // StrictHostKeyChecking=no is compared as stricthostkeychecking.
    std::string key = option.substr(0, option.find_first_of("= \t"));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == "stricthostkeychecking" || key == "batchmode" || key == "passwordauthentication"
        || key == "kbdinteractiveauthentication")
        return "ssh option " + option + " is not taken: host keys are checked and no password is asked for";
    if (option.find('=') == std::string::npos && option.find(' ') == std::string::npos)
        return "ssh option " + option + " needs the form Key=Value";
    return std::string();
}

bool ListRemoteInterfaces(const CRemoteTarget& target, int timeoutMs, std::vector<std::string>& interfaces,
                          bool& hasCaptureProgram, std::string& reason)
{
    interfaces.clear();
    hasCaptureProgram = false;
    const std::string ssh = FindExecutable(target.sshProgram);
    if (ssh.empty()) {
        reason = "ssh was not found (the OpenSSH client is needed)";
        return false;
    }
    // The mark begins with an equals sign to tell it from the interface names that follow. Because
    // of the semicolon, the list is printed with or without the capture program, and the exit
    // status is that of ls.
    const std::string command = std::string("command -v ") + kCaptureProgram + " >/dev/null 2>&1 && echo "
        + kProgramMark + "; ls /sys/class/net";
    CCaptureProgram program;
    int outputFd = -1, errorFd = -1;
    CString why;
    if (!program.Start(CString(ssh), target.SshArguments(command), outputFd, errorFd, why)) {
        reason = why.str();
        return false;
    }
    // One deadline covers the whole exchange, so output arriving in small pieces does not extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string output, errors;
    for (bool outOpen = true, errOpen = true; outOpen || errOpen;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // poll ignores a negative descriptor, so a stream that has ended no longer wakes the loop
        // while the other is still open.
        pollfd fds[2] = {{outOpen ? outputFd : -1, POLLIN, 0}, {errOpen ? errorFd : -1, POLLIN, 0}};
        if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) == 0) {
            reason = "the remote host did not answer in time";
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            // Once 65536 bytes are held, further data is read and dropped, which keeps the child
            // from blocking on a full pipe. An interrupted read or one without data leaves the
            // stream open.
            if (got > 0 && (i == 0 ? output : errors).size() < 65536)
                (i == 0 ? output : errors).append(chunk, static_cast<std::size_t>(got));
            else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    close(outputFd);
    close(errorFd);
    // ssh that closed both streams is ending by itself; a signal now would only change its exit status.
    if (!reason.empty())
        program.Signal(SIGTERM);
    // The child is collected after a timeout as well, with up to five seconds more for it to end.
    const int status = program.Reap(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line == kProgramMark)
            hasCaptureProgram = true;
        else if (!line.empty())
            interfaces.push_back(line);
    }
    if (!reason.empty())
        return false;
    // An exit status of 0 with an empty list also counts as failure. The last error line that is
    // not chatter becomes the reason.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || interfaces.empty()) {
        std::string last;
        std::istringstream said(errors);
        for (std::string line; std::getline(said, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!IsChatter(line))
                last = line;
        }
        reason = last.empty() ? std::string("the remote host listed no interfaces") : "ssh: " + last;
        return false;
    }
    return true;
}

CSshSource::CSshSource(const std::string& url, CRemoteTarget settings, const std::string& filter, int stopWaitMs)
    : CProgramSource(CString(url), CString(filter), {}, stopWaitMs), m_strUrl(url), m_target(std::move(settings))
{
    // The filter argument replaces whatever filter the settings brought along.
    m_target.filter = filter;
}

bool CSshSource::StartStream(CString& reason, int& outputFd, int& errorFd)
{
    std::string error;
    const auto named = CRemoteTarget::FromUrl(m_strUrl, error);
    if (!named) {
        reason = CString(error);
        return false;
    }
    // The URL decides these four fields, even clearing a configured user when it names none. The
    // command, identity and ssh options stay as configured.
    m_target.host = named->host;
    m_target.port = named->port;
    m_target.user = named->user;
    m_target.interface = named->interface;
    const std::string ssh = FindExecutable(m_target.sshProgram);
    if (ssh.empty()) {
        reason = "ssh was not found (the OpenSSH client is needed)";
        return false;
    }
    // Each option is checked before the program starts, so one refused option means that ssh is
    // not run at all.
    for (const std::string& option : m_target.sshOptions) {
        if (const std::string refused = CRemoteTarget::CheckOption(option); !refused.empty()) {
            reason = CString(refused);
            return false;
        }
    }
    return StartProgram(CString(ssh), m_target.SshArguments(m_target.RemoteCommand()), reason, outputFd, errorFd);
}

void CSshSource::SetUpStream(CProgramStream& stream)
{
    // With a line handler set, CProgramStream no longer interprets the error stream, so TakeLine
    // picks out counters and reasons itself. The handler holds this, so the source must outlive
    // the stream's use of it.
    stream.SetLineHandler([this](const std::string& line) { TakeLine(line); });
}

void CSshSource::TakeLine(const std::string& line)
{
    DWORD received = 0, dropped = 0;
    if (CaptureDevice::ParseCountersLine(line, received, dropped)) {
        SetStats(received, dropped); // pacterra-capture on the remote host
        return;
    }
    // tcpdump's closing counters: received first, dropped by the kernel last.
    if (line.find(" packets received by filter") != std::string::npos) {
        // Kept until the kernel's drop count arrives: "120 packets received by filter" and then "3
        // packets dropped by kernel" end in SetStats(120, 3).
        m_received = LeadingNumber(line);
    } else if (line.find(" packets dropped by kernel") != std::string::npos && m_received) {
        if (const auto kernelDropped = LeadingNumber(line))
            SetStats(*m_received, *kernelDropped);
    }
    // The first message of the capture program is kept, whereas m_strLastLine follows the latest
    // telling line. 18 is the length of the prefix including its blank.
    if (m_strProgramReason.empty() && StartsWith(line, "pacterra-capture: "))
        m_strProgramReason = line.substr(18);
    // tcpdump follows its message with the system's reason in brackets: the message says more.
    if (!IsChatter(line) && !(line.front() == '(' && !m_strLastLine.empty()))
        m_strLastLine = line;
}

CString CSshSource::EndReason(int waitStatus, const CString& readError) const
{
    // The capture program's own message is the most exact one, so it wins over anything derived
    // from the exit status.
    if (!m_strProgramReason.empty())
        return CString(m_strProgramReason);
    const std::string said = m_strLastLine;
    std::string reason;
    if (WIFSIGNALED(waitStatus)) {
        reason = "ssh ended by signal " + std::to_string(WTERMSIG(waitStatus));
    } else {
        // ssh passes on the remote command's exit status and uses 255 for its own errors; 127 and
        // 126 are the shell's codes for a command not found and one that cannot be run. With
        // status 1 and the last line "tcpdump: no such device", the reason is "the remote capture
        // command ended with exit status 1: tcpdump: no such device".
        const int code = WEXITSTATUS(waitStatus);
        if (code == 255)
            reason = said.empty() ? std::string("ssh could not reach the remote host")
                                  : StartsWith(said, "ssh: ") ? said : "ssh: " + said;
        else if (code == 127)
            reason = "the remote capture command was not found" + (said.empty() ? std::string() : ": " + said);
        else if (code == 126)
            reason = "the remote capture command could not be run" + (said.empty() ? std::string() : ": " + said);
        else if (code != 0)
            reason = "the remote capture command ended with exit status " + std::to_string(code)
                + (said.empty() ? std::string() : ": " + said);
        else if (!readError.IsEmpty())
            reason = readError.str();
        else
            reason = "the remote capture command ended" + (said.empty() ? std::string() : ": " + said);
    }
    return CString(reason);
}
