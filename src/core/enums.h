// Text rendering of the enumerations for error messages.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "protos/dates_enums.h"
#include "protos/rates_enums.h"

namespace Enums {

// Renders the value's number, never its name: messages must stay meaningful
// for numbers that have no declared name.
template <typename E>
std::string enumToString(E value) {
    static_assert(std::is_enum_v<E>, "enumToString takes an enumeration");
    return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace Enums
