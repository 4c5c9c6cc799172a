#pragma once

// Root passes every permission check, so a test of a folder that cannot be written (a read-only
// settings folder, a synced folder without write access) gives up the two capabilities that let
// it pass. For any other user the checks apply anyway and nothing is changed.

namespace PermissionChecks {

// While alive, permission checks apply to this process (its effective capabilities lack
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH); they are given back when it goes.
class Applied {
public:
    Applied();
    ~Applied();
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;
    // Whether the checks apply now.
    bool holds() const { return m_holds; }

private:
    bool m_holds = false;
    bool m_dropped = false;
};

// For every program this process starts from now on (for good: the bounding set cannot grow
// back). True when the checks apply to them.
bool applyToChildren();

} // namespace PermissionChecks
