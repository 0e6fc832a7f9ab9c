#pragma once
// The JSON value's name alone, for headers that only pass values by reference or declare
// functions of them: the whole library is a large part of any file's compile time, so only the
// files that work with values include "platform/Json.h".
#include <nlohmann/json_fwd.hpp>

namespace platform {
// Objects are sorted maps (see "platform/Json.h").
using Json = nlohmann::json;
}  // namespace platform
