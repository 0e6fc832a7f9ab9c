#pragma once
// The video and driver libraries SDL loads and unloads keep some of what they allocate; while one
// of these lives, the sanitizer build does not count allocations as leaks. The leaks of the code
// under test are checked by the rest of the suite.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace swarm {

struct IgnoredAllocations {
#if defined(__SANITIZE_ADDRESS__)
    IgnoredAllocations() { __lsan_disable(); }
    ~IgnoredAllocations() { __lsan_enable(); }
    IgnoredAllocations(const IgnoredAllocations&) = delete;
    IgnoredAllocations& operator=(const IgnoredAllocations&) = delete;
#endif
};

}  // namespace swarm
