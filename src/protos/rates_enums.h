// Quote, yield, discounting and interpolation kinds used by instruments and curves.
// Plain 32-bit enumerations with fixed numbers, as observed by callers.
#pragma once

#include <cstdint>

namespace rates::enums {

enum QuoteType : std::int32_t {
    RATE = 0,
    SPREAD = 1,
    PRICE = 2,
    CLEAN_PRICE = 3,
    DIRTY_PRICE = 4,
};

enum YieldCalcType : std::int32_t {
    CURRENT_YIELD = 0,
    SIMPLE_YIELD = 1,
    REDEMPTION = 2,
    US_TREASURY = 3,
    STREET = 4,
};

enum DiscountingType : std::int32_t {
    SIMPLE = 0,
    CONTINUOUS = 1,
};

enum InterpolationType : std::int32_t {
    LINEAR = 0,
    LOGLINEAR = 1,
};

}  // namespace rates::enums
