#pragma once

namespace swarm {

// The curing injection. While it acts, old spiders infect nobody.
class injectionScript {
public:
    static inline bool cure = false;
};

}  // namespace swarm
