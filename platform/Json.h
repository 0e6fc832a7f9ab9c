#pragma once
// Plain records as compact JSON, members in declaration order.
#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::ordered_json;
}
