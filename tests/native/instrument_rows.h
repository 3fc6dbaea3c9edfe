// Instrument terms as the book job's columns, for the tests of its batch
// valuation.
#pragma once

#include <cstdint>
#include <vector>

#include "book/instrument_table.h"
#include "curve_fixtures.h"

namespace curve_fixtures {

// Four instruments: a bill by price, a bond by clean price, a bond that matured before the market date, and a
// bond by yield with market conventions (coupon dates back from its month-end maturity, ICMA accrual, T+1).
struct InstrumentRows {
    std::vector<std::int8_t> kind{0, 1, 1, 1};
    std::vector<std::int64_t> issue{Dates::serial_day(make_date(2024, 1, 4)),
                                    Dates::serial_day(make_date(2024, 1, 15)),
                                    Dates::serial_day(make_date(2020, 1, 15)),
                                    Dates::serial_day(make_date(2023, 12, 5))};
    std::vector<std::int64_t> maturity{Dates::serial_day(make_date(2024, 8, 29)),
                                       Dates::serial_day(make_date(2031, 1, 15)),
                                       Dates::serial_day(make_date(2024, 1, 15)),
                                       Dates::serial_day(make_date(2028, 11, 30))};
    std::vector<double> coupon{0.0, 0.035, 0.02, 0.045};
    std::vector<double> quote{0.976, 0.97, 0.99, 0.042};
    std::vector<std::int32_t> quote_type{PRICE, CLEAN_PRICE, CLEAN_PRICE, RATE};
    std::vector<std::int32_t> day_count{ACT_360, ACT_365F, ACT_365F, ACT_ACT};
    std::vector<std::int32_t> bdc{FOLLOWING, FOLLOWING, FOLLOWING, FOLLOWING};
    std::vector<std::int32_t> yield_type{STREET, STREET, STREET, STREET};
    std::vector<std::int32_t> calendar{0, 0, 0, 0};
    std::vector<std::int32_t> lag{0, 0, 0, 2};
    std::vector<std::int32_t> frequency{1, 1, 1, 1};
    std::vector<std::int8_t> coupon_dates{0, 0, 0, 1};
    std::vector<std::int8_t> accrual{0, 0, 0, 1};
    std::vector<std::int8_t> lag_days{0, 0, 0, 1};

    Book::InstrumentTable view() const {
        Book::InstrumentTable table;
        table.size = kind.size();
        table.kind = kind.data();
        table.issue_date = issue.data();
        table.dated_date = issue.data();
        table.maturity_date = maturity.data();
        table.coupon = coupon.data();
        table.quote = quote.data();
        table.quote_type = quote_type.data();
        table.day_count = day_count.data();
        table.business_day_convention = bdc.data();
        table.yield_type = yield_type.data();
        table.calendar = calendar.data();
        table.settlement_lag = lag.data();
        table.frequency = frequency.data();
        table.coupon_dates = coupon_dates.data();
        table.accrual = accrual.data();
        table.lag_days = lag_days.data();
        table.calendar_names = {"CAL"};
        table.tenors = {Tenor("0D"), Tenor("6M"), Tenor("1D")};
        return table;
    }
};

}  // namespace curve_fixtures
