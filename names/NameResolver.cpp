/*
 * Turns MAC addresses, ports and IP addresses into names from tables that are kept in one shared
 * state block under one mutex. A host lookup tries the capture's DNS answers, then the hosts file,
 * then the answers of earlier reverse lookups, and only then queues the address for a detached
 * worker thread. The worker shares ownership of the state, so it can outlive the resolver object.
 * It stores its answer and calls the notifier, after which asking again finds the name. The mutex
 * isn't recursive, so a method that locks it must not be called with it held.
 */
#include "names/NameResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {
// The third field of a registry line (Registry,Assignment,Organization Name,...), whose name may be quoted.
std::string_view CsvField(std::string_view line, int index)
{
    // The index counts from zero, and a line with too few fields gives an empty view. The result
    // points into the line, so it is valid only while that text is unchanged.
    std::size_t i = 0;
    for (int field = 0; i <= line.size(); ++field) {
        const bool quoted = i < line.size() && line[i] == '"';
        std::size_t end = quoted ? line.find('"', i + 1) : line.find(',', i);
        // A comma inside quotes must not end the field, so the search for the comma restarts at
        // the closing quote: in MA-L,001122,"Acme, Inc.",X field 2 starts at position 12 and
        // yields Acme, Inc. without its quotes.
        if (quoted && end != std::string_view::npos)
            end = line.find(',', end);
        if (end == std::string_view::npos)
            end = line.size();
        if (field == index) {
            std::string_view text = line.substr(i, end - i);
            if (quoted && text.size() >= 2)
                text = text.substr(1, text.size() - 2);
            return text;
        }
        i = end + 1;
    }
    return {};
}

// A vendor's short name: the first word of the organisation's name, letters and digits only, at most eight of
// them ("Apple, Inc." -> "Apple"), as a list column has room for.
std::string ShortVendor(std::string_view organisation)
{
    std::string name;
    for (const char c : organisation) {
        // Separators before the first letter or digit are skipped; later ones end the name. Other
        // signs are just dropped, so "A-B Systems" gives "AB".
        if (c == ' ' || c == ',' || c == '.' || c == '(')
            if (!name.empty())
                break;
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        if (name.size() == 8)
            break;
    }
    return name;
}

// The raw bytes serve as the key, zero bytes included, and the key's length alone tells IPv4 (4)
// from IPv6 (16).
std::string AddressKey(const BYTE* address, int length)
{
    return std::string(reinterpret_cast<const char*>(address), static_cast<std::size_t>(length));
}
}

bool CNameSwitches::FromLetters(std::string_view letters, CNameSwitches& switches)
{
    // Work on a copy, so that an unknown letter leaves the caller's switches untouched. The
    // letters replace all three name kinds, while inList and external keep their values: "mn"
    // turns transport off.
    CNameSwitches chosen = switches;
    chosen.physical = chosen.transport = chosen.network = false;
    for (const char c : letters) {
        switch (c) {
        case 'm': chosen.physical = true; break;
        case 't': chosen.transport = true; break;
        case 'n': chosen.network = true; break;
        default: return false;
        }
    }
    switches = chosen;
    return true;
}

// What the resolver and its worker share. The mutex guards it, and the Read methods expect the
// caller to hold that mutex.
struct CNameResolver::CState {
    mutable std::mutex mutex;
    std::condition_variable wake;
    CNameSwitches switches;
    std::string registryFolder = "/usr/share/ieee-data";
    std::string hostsFile = "/etc/hosts";
    std::function<void()> notifier;

    // The registry by prefix length in bits (24, 28, 36), each keyed by the address's first bits.
    bool registryRead = false;
    std::unordered_map<std::uint64_t, std::string> vendors[3];
    bool hostsRead = false;
    std::unordered_map<std::string, std::string> hosts;
    std::unordered_map<std::string, std::string> dns;
    // The services database, read whole once: a capture has thousands of ports, and asking the C library
    // port by port reads its file each time.
    bool servicesRead = false;
    std::unordered_map<int, std::string> ports[2]; // udp, tcp

    // The external resolver: answers (empty: it found none), the queue, and whether its thread runs.
    std::unordered_map<std::string, std::string> resolved;
    std::deque<std::string> queue;
    // Keys that wait plus the one being looked up, so an address already in hand isn't queued
    // again and the pending limit counts both.
    std::unordered_set<std::string> queued;
    bool workerRunning = false;
    bool busy = false;

    void ReadRegistry()
    {
        // Set before reading, so missing files leave empty tables that aren't tried again until
        // the folder is set anew.
        registryRead = true;
        static constexpr struct {
            const char* file;
            int bits;
        } kFiles[] = {{"oui.csv", 24}, {"mam.csv", 28}, {"oui36.csv", 36}};
        for (int f = 0; f < 3; ++f) {
            std::ifstream in(registryFolder + "/" + kFiles[f].file);
            std::string line;
            std::getline(in, line); // the header
            while (std::getline(in, line)) {
                const std::string_view assignment = CsvField(line, 1);
                std::uint64_t prefix = 0;
                // Each hex digit stands for 4 bits, so oui.csv takes only 6-digit assignments,
                // mam.csv 7 and oui36.csv 9; a blank line fails here too.
                if (assignment.size() * 4 != static_cast<std::size_t>(kFiles[f].bits))
                    continue;
                const auto end = assignment.data() + assignment.size();
                const auto r = std::from_chars(assignment.data(), end, prefix, 16);
                const std::string name = ShortVendor(CsvField(line, 2));
                // The whole assignment must parse as hex. The first entry for a prefix stays, as
                // emplace doesn't overwrite.
                if (r.ec == std::errc() && r.ptr == end && !name.empty())
                    vendors[f].emplace(prefix, name);
            }
        }
    }

    void ReadServices()
    {
        servicesRead = true;
        setservent(0);
        servent entry{};
        servent* found = nullptr;
        char buffer[4096];
        while (getservent_r(&entry, buffer, sizeof buffer, &found) == 0 && found) {
            const std::string_view protocol = found->s_proto ? found->s_proto : "";
            // The C library gives the port in network byte order.
            const int port = ntohs(static_cast<std::uint16_t>(found->s_port));
            if (protocol == "tcp" || protocol == "udp")
                ports[protocol == "tcp" ? 1 : 0].emplace(port, found->s_name); // the first name is the port's own
        }
        endservent();
    }

    void ReadHosts()
    {
        hostsRead = true;
        std::ifstream in(hostsFile);
        std::string line;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string address, name;
            // Only the first name after the address is used; blank and comment lines don't give
            // two words and are passed over.
            if (!(words >> address >> name))
                continue;
            BYTE bytes[16];
            if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
                hosts.emplace(AddressKey(bytes, 4), name);
            else if (inet_pton(AF_INET6, address.c_str(), bytes) == 1)
                hosts.emplace(AddressKey(bytes, 16), name);
        }
    }

    // The resolver's thread: one lookup at a time, until the queue is empty or the switch goes off.
    static void Work(std::shared_ptr<CState> state)
    {
        std::unique_lock lock(state->mutex);
        while (state->switches.external && state->switches.network && !state->queue.empty()) {
            const std::string key = state->queue.front();
            state->queue.pop_front();
            state->busy = true;
            lock.unlock();
            sockaddr_storage address{};
            socklen_t size = 0;
            if (key.size() == 4) {
                auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
                in4->sin_family = AF_INET;
                std::copy(key.begin(), key.end(), reinterpret_cast<char*>(&in4->sin_addr));
                size = sizeof(sockaddr_in);
            } else {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
                in6->sin6_family = AF_INET6;
                std::copy(key.begin(), key.end(), reinterpret_cast<char*>(&in6->sin6_addr));
                size = sizeof(sockaddr_in6);
            }
            char host[NI_MAXHOST] = "";
            // The resolver's own time-out bounds the call; a failure is kept too, so it is not asked again.
            const bool found =
                getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0;
            lock.lock();
            state->busy = false;
            state->queued.erase(key);
            state->resolved[key] = found ? host : "";
            if (found && state->notifier) {
                // The notifier is copied and called unlocked, because it may call back into the
                // resolver and another thread may replace it meanwhile.
                const auto notify = state->notifier;
                lock.unlock();
                notify();
                lock.lock();
            }
        }
        // Cleared under the same lock as the last loop test, so an address queued afterwards finds
        // no worker and starts a new one instead of waiting for a thread that is ending.
        state->workerRunning = false;
    }
};

CNameResolver::CNameResolver() : m_state(std::make_shared<CState>()) {}

CNameResolver::~CNameResolver()
{
    // A lookup under way finishes on its own thread, which holds the state; it asks nothing more.
    std::lock_guard lock(m_state->mutex);
    m_state->queue.clear();
    m_state->switches.external = false;
    m_state->notifier = nullptr;
}

CNameResolver& CNameResolver::Instance()
{
    static CNameResolver resolver;
    return resolver;
}

void CNameResolver::SetSwitches(const CNameSwitches& switches)
{
    std::lock_guard lock(m_state->mutex);
    m_state->switches = switches;
    // Nothing more is sent once the switch is off.
    if (!switches.external || !switches.network) {
        m_state->queue.clear();
        m_state->queued.clear();
    }
}

CNameSwitches CNameResolver::GetSwitches() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->switches;
}

void CNameResolver::SetRegistryFolder(std::string folder)
{
    std::lock_guard lock(m_state->mutex);
    m_state->registryFolder = std::move(folder);
    // Names from the old folder must go, since entries already present wouldn't be overwritten;
    // the next vendor lookup reads the new files.
    m_state->registryRead = false;
    for (auto& table : m_state->vendors)
        table.clear();
}

void CNameResolver::SetHostsFile(std::string path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->hostsFile = std::move(path);
    m_state->hostsRead = false;
    m_state->hosts.clear();
}

void CNameResolver::SetNotifier(std::function<void()> notifier)
{
    std::lock_guard lock(m_state->mutex);
    m_state->notifier = std::move(notifier);
}

std::string CNameResolver::VendorName(const BYTE* mac) const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->registryRead)
        m_state->ReadRegistry();
    std::uint64_t address = 0;
    for (int i = 0; i < 6; ++i)
        address = address << 8 | mac[i];
    // The longest registered prefix names the owner.
    static constexpr int kBits[] = {24, 28, 36};
    for (int f = 2; f >= 0; --f) {
        // Shifting by 12, 20 or 24 leaves the leading 36, 28 or 24 bits: 00:11:22:33:44:55 is
        // looked up as 0x001122334, then 0x0011223, then 0x001122.
        const auto it = m_state->vendors[f].find(address >> (48 - kBits[f]));
        if (it != m_state->vendors[f].end())
            return it->second;
    }
    return {};
}

std::string CNameResolver::MacName(const BYTE* mac) const
{
    // GetSwitches and VendorName each take the mutex themselves, so it must not be held here.
    if (!GetSwitches().physical)
        return {};
    const std::string vendor = VendorName(mac);
    if (vendor.empty())
        return {};
    char tail[16];
    std::snprintf(tail, sizeof tail, "_%02x:%02x:%02x", mac[3], mac[4], mac[5]);
    return vendor + tail;
}

std::string CNameResolver::PortName(int port, bool tcp) const
{
    if (!GetSwitches().transport || port < 0 || port > 0xFFFF)
        return {};
    std::lock_guard lock(m_state->mutex);
    if (!m_state->servicesRead)
        m_state->ReadServices();
    const auto& table = m_state->ports[tcp ? 1 : 0];
    const auto it = table.find(port);
    return it == table.end() ? std::string() : it->second;
}

std::string CNameResolver::HostName(const BYTE* address, int length) const
{
    if (length != 4 && length != 16)
        return {};
    std::unique_lock lock(m_state->mutex);
    if (!m_state->switches.network)
        return {};
    const std::string key = AddressKey(address, length);
    if (const auto it = m_state->dns.find(key); it != m_state->dns.end())
        return it->second;
    if (!m_state->hostsRead)
        m_state->ReadHosts();
    if (const auto it = m_state->hosts.find(key); it != m_state->hosts.end())
        return it->second;
    if (!m_state->switches.external)
        return {};
    // A stored empty string also counts as an answer and stops a second query.
    if (const auto it = m_state->resolved.find(key); it != m_state->resolved.end())
        return it->second;
    // With 64 pending the address isn't remembered, so the caller must ask again later to have it
    // queued.
    if (m_state->queued.count(key) || static_cast<int>(m_state->queued.size()) >= kMaxPending)
        return {};
    m_state->queue.push_back(key);
    m_state->queued.insert(key);
    if (!m_state->workerRunning) {
        // Set here under the lock rather than by the thread, so a second call before the thread
        // runs can't start another.
        m_state->workerRunning = true;
        std::thread(&CState::Work, m_state).detach();
    }
    return {};
}

void CNameResolver::AddDnsAnswer(const BYTE* address, int length, std::string name)
{
    if ((length != 4 && length != 16) || name.empty())
        return;
    std::lock_guard lock(m_state->mutex);
    // Answers are kept even while the network switch is off, ready for when it goes on; a later
    // answer for the same address replaces the earlier one.
    m_state->dns[AddressKey(address, length)] = std::move(name);
}

int CNameResolver::GetPendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->queued.size());
}
