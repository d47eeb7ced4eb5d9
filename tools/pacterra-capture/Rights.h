#pragma once
// The capture rights, given up for good once the device is open.
#include <string>

// Sets no_new_privs, clears the ambient set, empties the bounding set where it may (only with CAP_SETPCAP, as
// root), then empties the effective, permitted and inheritable sets. False with the reason when a step failed
// or a capability is left; the caller must then read no frame.
bool DropCapabilities(std::string& reason);
