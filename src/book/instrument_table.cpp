/*
 * Turns one row of the column table into a Bill or Bond object, converting the stored codes, day
 * numbers and list positions into the types the constructors take.
 */
#include "book/instrument_table.h"

#include "date/civil.h"
#include "rates/bill.h"
#include "rates/bond.h"

namespace Book {

namespace {

Dates::Date date_of(std::int64_t serial) { return Dates::from_serial_day(serial); }

}  // namespace

std::shared_ptr<LinearInstruments::DebtInstrument> make_instrument(const InstrumentTable& table, std::size_t row) {
    // Columns are indexed unchecked, so `row` must be below the table's size, and the casts accept
    // any number, so the codes must already match the enumerations.
    const auto bdc = static_cast<dates::enums::BusinessDayConvention>(table.business_day_convention[row]);
    const auto dcm = static_cast<dates::enums::DayCountMethod>(table.day_count[row]);
    const auto quote_type = static_cast<rates::enums::QuoteType>(table.quote_type[row]);
    // Names and tenors are stored once and rows refer to them by position. A position outside the
    // list throws from at(), a negative one included, because it becomes a huge size_t.
    const std::string& calendar = table.calendar_names.at(static_cast<std::size_t>(table.calendar[row]));
    const Tenor& lag = table.tenors.at(static_cast<std::size_t>(table.settlement_lag[row]));
    const LinearInstruments::Conventions conventions{
        static_cast<LinearInstruments::CouponDates>(table.coupon_dates[row]),
        static_cast<LinearInstruments::Accrual>(table.accrual[row]),
        static_cast<LinearInstruments::LagDays>(table.lag_days[row])};
    if (static_cast<Kind>(table.kind[row]) == Kind::bill) {
        // The notional is 1.0, so results are per unit of face.
        return std::make_shared<LinearInstruments::Bill>("", "", date_of(table.issue_date[row]),
                                                         date_of(table.maturity_date[row]), bdc, dcm, calendar,
                                                         table.quote[row], quote_type, 1.0, lag, conventions);
    }
    // Any kind other than bill ends up here. The dated date, coupon, frequency and yield type are
    // read for these rows only.
    return std::make_shared<LinearInstruments::Bond>(
        "", "", date_of(table.issue_date[row]), date_of(table.dated_date[row]), date_of(table.maturity_date[row]), bdc,
        dcm, calendar, table.quote[row], table.coupon[row], quote_type, 1.0, lag,
        table.tenors.at(static_cast<std::size_t>(table.frequency[row])),
        static_cast<rates::enums::YieldCalcType>(table.yield_type[row]), conventions);
}

}  // namespace Book
