// Reading a file as its mode allows, even as root.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread has the rights the modes of files and
// folders give it and no more: the capabilities that let root pass them
// (override of the access checks, reading and searching any folder) leave
// its effective set, and come back when it goes. Root keeps its identity, so
// the folders it made and the ones above a checkout of its own stay open to
// it, while a file of its own of mode 0000 cannot be opened. A process
// without those capabilities is left as it is. Linux keeps capabilities per
// thread: only this thread's reads are concerned.
class HexOwnerRightsOnly
{
public:
    HexOwnerRightsOnly()
    {
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~HexOwnerRightsOnly()
    {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }
    HexOwnerRightsOnly(const HexOwnerRightsOnly &) = delete;
    HexOwnerRightsOnly &operator=(const HexOwnerRightsOnly &) = delete;
    bool ok() const { return dropped; }

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
    bool dropped = false;
};
