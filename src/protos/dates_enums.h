// Day-count methods and business-day conventions shared by every date operation.
// Declared as plain 32-bit enumerations with fixed numbers: the numbers are part
// of the public contract (Python reaches unnamed ones by number).
#pragma once

#include <cstdint>

namespace dates::enums {

enum DayCountMethod : std::int32_t {
    ACT_ACT = 0,
    ACT_360 = 1,
    ACT_365 = 2,
    ACT_365F = 3,
    EX_LEAP_365 = 4,
};

enum BusinessDayConvention : std::int32_t {
    NO_ADJ = 0,
    FOLLOWING = 1,
    PRECEEDING = 2,
    MODIFIED_FOLLOWING = 3,
    END_OF_MONTH = 4,
    END_OF_MONTH_ADJ = 5,
};

}  // namespace dates::enums
