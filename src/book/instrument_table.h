// The terms of many instruments, a column each, as the book job holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "date/tenor.h"
#include "rates/instruments.h"

namespace Book {

enum class Kind : std::int8_t { bill = 0, bond = 1 };

// Columns of `size` rows that the caller owns and keeps alive. Dates are serial
// days; enumerations their numbers (the conventions' too: coupon dates,
// accrual and the days a settlement lag counts); calendar, settlement lag and
// coupon frequency indices into the lists of distinct values (a bill's
// frequency and coupon dates are not read).
struct InstrumentTable {
    std::size_t size = 0;
    const std::int8_t* kind = nullptr;
    const std::int64_t* issue_date = nullptr;
    const std::int64_t* dated_date = nullptr;
    const std::int64_t* maturity_date = nullptr;
    const double* coupon = nullptr;
    const double* quote = nullptr;
    const std::int32_t* quote_type = nullptr;
    const std::int32_t* day_count = nullptr;
    const std::int32_t* business_day_convention = nullptr;
    const std::int32_t* yield_type = nullptr;
    const std::int32_t* calendar = nullptr;
    const std::int32_t* settlement_lag = nullptr;
    const std::int32_t* frequency = nullptr;
    const std::int8_t* coupon_dates = nullptr;
    const std::int8_t* accrual = nullptr;
    const std::int8_t* lag_days = nullptr;
    std::vector<std::string> calendar_names;
    std::vector<Tenor> tenors;
};

// A Bill or Bond of unit face with the terms and conventions of the row, no
// issuer or currency. Throws std::out_of_range for a calendar or tenor index
// outside its list, and as the instrument's constructor does.
std::shared_ptr<LinearInstruments::DebtInstrument> make_instrument(const InstrumentTable& table, std::size_t row);

}  // namespace Book
