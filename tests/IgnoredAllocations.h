#pragma once
// The video and driver libraries SDL loads and unloads keep some of what they allocate; while one
// of these lives, the sanitizer build does not count allocations as leaks. The leaks of the code
// under test are checked by the rest of the suite.
// g++ and clang tell of the address sanitizer each in their own way.
#if defined(__SANITIZE_ADDRESS__)
#define SWARM_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWARM_LEAK_CHECKS 1
#endif
#endif
#if defined(SWARM_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif

namespace swarm {

struct IgnoredAllocations {
#if defined(SWARM_LEAK_CHECKS)
    IgnoredAllocations() { __lsan_disable(); }
    ~IgnoredAllocations() { __lsan_enable(); }
    IgnoredAllocations(const IgnoredAllocations&) = delete;
    IgnoredAllocations& operator=(const IgnoredAllocations&) = delete;
#endif
};

}  // namespace swarm
