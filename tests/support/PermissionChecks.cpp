/*
 * Turns the process's power to pass file permission checks off and on through the raw capget and
 * capset system calls. Applied clears two effective bits and sets them again when destroyed, while
 * applyToChildren takes the same two out of the bounding set.
 */
#include "PermissionChecks.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace PermissionChecks {

namespace {

constexpr int overrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

void setEffective(bool on)
{
    __user_cap_data_struct data[2]{};
    if (!capabilities(data, false))
        return;
    // Version 3 data spans two 32-bit words: capability 33 would be bit 1 of word 1.
    for (int cap : overrides) {
        if (on)
            data[cap / 32].effective |= 1u << (cap % 32);
        else
            data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    capabilities(data, true);
}

} // namespace

Applied::Applied()
{
    if (::geteuid() != 0) {
        m_holds = true;
        return;
    }
    setEffective(false);
    m_dropped = true;
    __user_cap_data_struct data[2]{};
    m_holds = capabilities(data, false) && !(data[0].effective & (1u << CAP_DAC_OVERRIDE))
        && !(data[0].effective & (1u << CAP_DAC_READ_SEARCH));
}

Applied::~Applied()
{
    if (m_dropped)
        setEffective(true);
}

bool applyToChildren()
{
    if (::geteuid() != 0)
        return true;
    bool dropped = true;
    // The call stands before "&& dropped" so that a failure on the first capability does not skip
    // the second.
    for (int cap : overrides)
        dropped = (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == 0 || ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 0)
            && dropped;
    return dropped;
}

} // namespace PermissionChecks
