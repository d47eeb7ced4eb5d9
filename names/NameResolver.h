#pragma once
// CNameResolver: names in place of numbers where they help. MAC vendors from the IEEE registry (Debian's
// ieee-data, read once at run time), port names from the services database through the C library, host names
// from the capture's own DNS answers, the hosts file and, only when the user allows it, reverse lookups through
// the system's resolver on a thread of their own.
//
// Nothing here ever blocks its caller on the network: HostName answers from what is known and, with the
// external resolver on, queues the address (a bounded queue, one lookup at a time, each bounded by the
// resolver's time-out) and calls the notifier once a name arrives, so the caller may ask again.
#include "framework/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct CNameSwitches {
    bool physical = true;  // MAC vendors
    bool transport = true; // port names
    bool network = false;  // host names
    bool inList = false;   // the packet list's columns show names too
    bool external = false; // reverse lookups through the system's resolver

    // "-N" letters as the field's tools spell them: m (MAC), t (transport), n (network); false on any other.
    static bool FromLetters(std::string_view letters, CNameSwitches& switches);
    bool operator==(const CNameSwitches&) const = default;
};

class CNameResolver {
public:
    // At most this many addresses wait for the external resolver; more are not asked for until room is made.
    static constexpr int kMaxPending = 64;

    CNameResolver();
    ~CNameResolver();
    CNameResolver(const CNameResolver&) = delete;
    CNameResolver& operator=(const CNameResolver&) = delete;

    // The one the window and the command line share.
    static CNameResolver& Instance();

    void SetSwitches(const CNameSwitches& switches);
    CNameSwitches GetSwitches() const;

    // Where the registry and the hosts file are read from (tests point these at fixtures); each is read once,
    // when first needed.
    void SetRegistryFolder(std::string folder);
    void SetHostsFile(std::string path);
    // Called on the resolver's thread when an external lookup found a name.
    void SetNotifier(std::function<void()> notifier);

    // "Vendor_12:34:56", or empty when the switch is off or the prefix is not registered.
    std::string MacName(const BYTE* mac) const;
    // "https", or empty when the switch is off or the port has no name.
    std::string PortName(int port, bool tcp) const;
    // The host name of a 4- or 16-byte address, or empty when the switch is off or none is known (yet).
    std::string HostName(const BYTE* address, int length) const;
    // The capture's own DNS answers: an A/AAAA record or a PTR, as the decoder sees them.
    void AddDnsAnswer(const BYTE* address, int length, std::string name);

    // The vendor's short name of a registered prefix, whatever the switch ("Intel"), or empty.
    std::string VendorName(const BYTE* mac) const;
    // Addresses queued for or being looked up by the external resolver.
    int GetPendingCount() const;

private:
    struct CState;
    std::shared_ptr<CState> m_state;
};
