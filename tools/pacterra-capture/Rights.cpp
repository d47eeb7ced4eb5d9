#include "tools/pacterra-capture/Rights.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
using CapHeader = __user_cap_header_struct;
using CapData = __user_cap_data_struct;

bool Failed(std::string& reason, const char* step)
{
    reason = std::string("cannot give up the capture rights (") + step + "): " + std::strerror(errno);
    return false;
}

bool GetCapabilities(CapData (&data)[_LINUX_CAPABILITY_U32S_3])
{
    CapHeader header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}
}

bool DropCapabilities(std::string& reason)
{
    // Nothing we could run later gains rights from a file either.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return Failed(reason, "no_new_privs");
    // Kernels before 4.3 have no ambient set: nothing to clear.
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return Failed(reason, "ambient");

    CapData data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!GetCapabilities(data))
        return Failed(reason, "capget");
    // The bounding set shrinks only with CAP_SETPCAP; the file's capabilities never include it.
    if (data[CAP_TO_INDEX(CAP_SETPCAP)].effective & CAP_TO_MASK(CAP_SETPCAP)) {
        // The read fails past the kernel's last capability.
        for (unsigned long cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
            if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
                return Failed(reason, "bounding set");
    }

    CapHeader header{_LINUX_CAPABILITY_VERSION_3, 0};
    CapData none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0)
        return Failed(reason, "capset");
    if (!GetCapabilities(data))
        return Failed(reason, "capget");
    for (const CapData& word : data)
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0) {
            reason = "cannot give up the capture rights: some are left";
            return false;
        }
    return true;
}
