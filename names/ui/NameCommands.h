#pragma once
// CNameCommands: View > Name Resolution: the switches for MAC vendors, port names and host names, names in the
// packet list's columns, and the external resolver, each kept in the profile and given to the process's
// resolver. A name the external resolver finds later reaches the window through the host, on its thread.
#include "framework/ui/CmdTarget.h"
#include "names/NameResolver.h"

#include <functional>
#include <memory>

class CNameCommands : public CCmdTarget {
public:
    static constexpr const char* kProfileSection = "Name Resolution";

    // `changed` runs on the window's thread whenever names may read differently.
    explicit CNameCommands(std::function<void()> changed);
    ~CNameCommands() override;

    // The switches as the profile keeps them (the defaults where it has none).
    static CNameSwitches ReadSwitches();
    static bool WriteSwitches(const CNameSwitches& switches);

    const CNameSwitches& GetSwitches() const { return m_switches; }
    void Toggle(UINT id);

private:
    std::function<void()> m_changed;
    // While this lives, names the resolver finds reach m_changed.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    CNameSwitches m_switches;
};
