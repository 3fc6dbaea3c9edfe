// The floor of the book engine's per-instrument work: the same figures from the
// same inputs, written straight, without the library (run by hand through
// benchmarks/engine_throughput.py, which builds it with the flags of the
// project's Release build and writes its input).
//
//   floor_kernel INPUT OUTPUT [--repeat N] [--day-table | --day-table-kept]
//
// Per instrument, in one pass over its flows: the bond's schedule from its
// dated date (key dates a whole number of periods from it, payment dates moved
// by the business-day convention against a holiday bitset), its flows, prices
// and accrued interest from the quote, the yield (Newton over the closed-form
// price for a price quote), the value of the flows on every curve of the grid
// with one interval search per flow date (log-linear in days between pillars),
// the z-spread by Newton over the base curve (the value is linear in the spread,
// so each iteration costs nothing once the pass has summed the flows), duration,
// convexity and key-rate DV01s from the shocked and rebuilt curves with that
// spread held, the NSS price of the flows and the yield of that price by Newton.
//
// --day-table keeps, for each payment day met, its discount factors on every
// curve, and starts it afresh with each partition, as the engine's memo does
// with each call; --day-table-kept keeps it for the whole run. Without either,
// every flow interpolates every curve.
//
// INPUT, written by engine_throughput.py (little-endian): "VBFLOOR1", an int64
// header {rows, curves, pillars, key_rates, market_date, has_nss, calendars,
// tenors, partitions}, the NSS parameters (6 doubles), the pillar days (int64), the
// discount factors (double, a row per curve), the tenors (int64 days, weeks,
// months, years each), per calendar its weekend mask (bit 0 Sunday), holiday
// count and holidays (int64), then the columns kind, issue, dated, maturity,
// quote_type, day_count, bdc, yield_type, calendar, settlement_lag, frequency
// (int64 each), coupon, quote (double each) and the first row of each
// partition (int64). Dates are days since
// 1970-01-01; the codes are this file's enumerations below.
//
// OUTPUT: a row per instrument of 9 + key_rates doubles (clean, dirty,
// accrued, yield, z-spread bp, NSS yield, NSS spread bp, duration, convexity,
// key-rate DV01s), NaN where the instrument could not be valued. Standard
// output: a line of JSON with the wall-clock and the CPU seconds of each pass.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum Kind : std::int64_t { bill = 0, bond = 1 };
enum QuoteType : std::int64_t { rate = 0, price = 1, clean_price = 2, dirty_price = 3 };
enum DayCount : std::int64_t { act_360 = 0, act_365f = 1 };
enum Convention : std::int64_t { no_adjustment = 0, following = 1, preceding = 2, modified_following = 3 };
// The closed-form price of the remaining periods (the engine's other yield types are not here).
enum YieldType : std::int64_t { street = 0 };

constexpr std::size_t unit_figures = 9;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double solver_tolerance = 1e-9;
constexpr int solver_iterations = 100;

struct Failed {};

// --- civil dates as serial days ---------------------------------------------------------------

// Days since 1970-01-01 of year/month/day; a day past the month's end runs on
// into the next month, as the library's dates do.
std::int64_t serial(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year, month, day;
};

Civil civil(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, d};
}

struct Tenor {
    std::int64_t days, weeks, months, years;
};

// The date moved by whole months (the day of the month kept), then by days.
std::int64_t add_months(const Civil& date, std::int64_t months, std::int64_t days) {
    const std::int64_t index = date.year * 12 + date.month - 1 + months;
    const std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
    return serial(year, index - year * 12 + 1, date.day) + days;
}

struct Calendar {
    unsigned weekend_mask = 0;
    std::int64_t first_holiday = 0;
    std::vector<std::uint8_t> holiday;

    bool business_day(std::int64_t day) const {
        const auto weekday = static_cast<unsigned>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
        if ((weekend_mask >> weekday) & 1u) {
            return false;
        }
        const std::int64_t offset = day - first_holiday;
        return offset < 0 || offset >= static_cast<std::int64_t>(holiday.size()) || !holiday[offset];
    }

    std::int64_t step(std::int64_t day, int by) const {
        while (!business_day(day)) {
            day += by;
        }
        return day;
    }

    std::int64_t adjust(std::int64_t day, std::int64_t convention) const {
        if (convention == no_adjustment || business_day(day)) {
            return day;
        }
        switch (convention) {
            case following:
                return step(day, 1);
            case preceding:
                return step(day, -1);
            case modified_following: {
                const std::int64_t next = step(day, 1);
                return civil(next).month == civil(day).month ? next : step(day, -1);
            }
        }
        throw Failed{};
    }
};

double year_fraction(std::int64_t from, std::int64_t to, std::int64_t day_count) {
    return static_cast<double>(static_cast<std::int32_t>(to - from)) / (day_count == act_360 ? 360.0 : 365.0);
}

// --- the market ----------------------------------------------------------------------------------

struct Grid {
    std::size_t curves = 0;
    std::vector<std::int64_t> days;
    // By pillar, the curves side by side: log discount factors and discount factors.
    std::vector<double> logs;
    std::vector<double> factors;

    // Every curve's discount factor at the day, one interval search for all;
    // outside the pillars the last segment goes on.
    void discount_factors(std::int64_t day, double* out) const {
        const auto found = std::lower_bound(days.begin(), days.end(), day);
        const auto at = static_cast<std::size_t>(found - days.begin());
        if (found != days.end() && *found == day) {
            std::copy_n(factors.data() + at * curves, curves, out);
            return;
        }
        const std::size_t upper = at > 0 && at < days.size() ? at : days.size() - 1;
        const std::size_t lower = upper - 1;
        const double along =
            static_cast<double>(day - days[lower]) / static_cast<double>(days[upper] - days[lower]);
        const double* from = logs.data() + lower * curves;
        const double* to = logs.data() + upper * curves;
        for (std::size_t curve = 0; curve < curves; ++curve) {
            out[curve] = std::exp(from[curve] + (to[curve] - from[curve]) * along);
        }
    }
};

// A payment day's factors on every curve, interpolated the first time a flow
// falls on it.
class DayTable {
public:
    DayTable(const Grid& grid, std::int64_t first_day) : _grid(grid), _first_day(first_day) {}

    const double* factors(std::int64_t day) {
        const auto slot = static_cast<std::size_t>(day - _first_day);
        if (day < _first_day) {
            _scratch.resize(_grid.curves);
            _grid.discount_factors(day, _scratch.data());
            return _scratch.data();
        }
        if (slot >= _row.size()) {
            _row.resize(slot + 1, unset);
        }
        if (_row[slot] == unset) {
            _row[slot] = _factors.size();
            _factors.resize(_factors.size() + _grid.curves);
            _grid.discount_factors(day, _factors.data() + _row[slot]);
        }
        return _factors.data() + _row[slot];
    }

private:
    static constexpr std::size_t unset = static_cast<std::size_t>(-1);
    const Grid& _grid;
    std::int64_t _first_day;
    std::vector<std::size_t> _row;
    std::vector<double> _factors;
    std::vector<double> _scratch;
};

struct Nss {
    bool present = false;
    double beta0, beta1, beta2, beta3, tau1, tau2;

    double discount_factor(double t) const {
        const double x1 = t / tau1;
        const double x2 = t / tau2;
        const double e1 = std::exp(-x1);
        const double e2 = std::exp(-x2);
        const double term1 = (1 - e1) / x1;
        const double rate = beta0 + beta1 * term1 + beta2 * (term1 - e1) + beta3 * ((1 - e2) / x2 - e2);
        return std::exp(-rate * t);
    }
};

struct Input {
    std::size_t rows = 0;
    std::size_t key_rates = 0;
    std::int64_t market_date = 0;
    Grid grid;
    Nss nss;
    std::vector<Tenor> tenors;
    std::vector<Calendar> calendars;
    std::vector<std::int64_t> kind, issue, dated, maturity, quote_type, day_count, bdc, yield_type, calendar,
        settlement_lag, frequency;
    std::vector<double> coupon, quote;
    std::vector<std::int64_t> partition_starts;
};

class Reader {
public:
    explicit Reader(const char* path) : _in(path, std::ios::binary) {
        if (!_in) {
            throw std::runtime_error(std::string("cannot read ") + path);
        }
    }

    template <typename T>
    std::vector<T> read(std::size_t count) {
        std::vector<T> values(count);
        _in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(T)));
        if (!_in) {
            throw std::runtime_error("the input ends early");
        }
        return values;
    }

private:
    std::ifstream _in;
};

Input read_input(const char* path) {
    Reader reader(path);
    const auto magic = reader.read<char>(8);
    if (std::string(magic.begin(), magic.end()) != "VBFLOOR1") {
        throw std::runtime_error("not a floor-kernel input");
    }
    const auto header = reader.read<std::int64_t>(9);
    Input in;
    in.rows = static_cast<std::size_t>(header[0]);
    const auto curves = static_cast<std::size_t>(header[1]);
    const auto pillars = static_cast<std::size_t>(header[2]);
    in.key_rates = static_cast<std::size_t>(header[3]);
    in.market_date = header[4];
    const auto nss = reader.read<double>(6);
    in.nss = {header[5] != 0, nss[0], nss[1], nss[2], nss[3], nss[4], nss[5]};
    in.grid.curves = curves;
    in.grid.days = reader.read<std::int64_t>(pillars);
    const auto by_curve = reader.read<double>(curves * pillars);
    in.grid.logs.resize(by_curve.size());
    in.grid.factors.resize(by_curve.size());
    for (std::size_t curve = 0; curve < curves; ++curve) {
        for (std::size_t pillar = 0; pillar < pillars; ++pillar) {
            in.grid.factors[pillar * curves + curve] = by_curve[curve * pillars + pillar];
            in.grid.logs[pillar * curves + curve] = std::log(by_curve[curve * pillars + pillar]);
        }
    }
    const auto tenors = reader.read<std::int64_t>(4 * static_cast<std::size_t>(header[7]));
    for (std::size_t t = 0; t < tenors.size(); t += 4) {
        in.tenors.push_back({tenors[t], tenors[t + 1], tenors[t + 2], tenors[t + 3]});
    }
    for (std::int64_t c = 0; c < header[6]; ++c) {
        const auto rule = reader.read<std::int64_t>(2);
        const auto holidays = reader.read<std::int64_t>(static_cast<std::size_t>(rule[1]));
        Calendar& calendar = in.calendars.emplace_back();
        calendar.weekend_mask = static_cast<unsigned>(rule[0]);
        if (!holidays.empty()) {
            const auto [first, last] = std::minmax_element(holidays.begin(), holidays.end());
            calendar.first_holiday = *first;
            calendar.holiday.assign(static_cast<std::size_t>(*last - *first + 1), 0);
            for (const std::int64_t day : holidays) {
                calendar.holiday[static_cast<std::size_t>(day - *first)] = 1;
            }
        }
    }
    for (auto* column : {&in.kind, &in.issue, &in.dated, &in.maturity, &in.quote_type, &in.day_count, &in.bdc,
                         &in.yield_type, &in.calendar, &in.settlement_lag, &in.frequency}) {
        *column = reader.read<std::int64_t>(in.rows);
    }
    in.coupon = reader.read<double>(in.rows);
    in.quote = reader.read<double>(in.rows);
    in.partition_starts = reader.read<std::int64_t>(static_cast<std::size_t>(header[8]));
    return in;
}

// --- the valuation ------------------------------------------------------------------------------

struct Period {
    std::int64_t start, end, pay;
    double year_fraction;
};

struct Flow {
    std::int64_t pay;
    double year_fraction;
    double amount;
};

// Newton's search for f(x) = target from 0.05 with an exact slope.
template <typename ValueAndSlope>
double newton(double target, ValueAndSlope value_and_slope) {
    double x = 0.05;
    for (int iteration = 0; iteration < solver_iterations; ++iteration) {
        const auto [value, slope] = value_and_slope(x);
        if (std::abs(value - target) < solver_tolerance) {
            return x;
        }
        x -= (value - target) / slope;
        if (!std::isfinite(x)) {
            break;
        }
    }
    throw Failed{};
}

// The closed-form price of the remaining periods at a yield compounded
// `periods` times a year, the first payment `first` periods away, and its slope.
struct StreetPrice {
    double coupon;
    int periods;
    double payments;
    double first;

    std::pair<double, double> operator()(double y) const {
        const double c = coupon / periods;
        if (payments == 1) {
            const double denominator = 1 + y * first / periods;
            return {(1 + c) / denominator, -(1 + c) * (first / periods) / (denominator * denominator)};
        }
        const double df = 1 / (1 + y / periods);
        const double tail = std::pow(df, payments - 2);
        double middle;
        double middle_slope;
        if (df == 1.0) {
            middle = c * (payments - 2);
            middle_slope = c * ((payments - 1) * payments / 2 - 1);
        } else {
            middle = c * df * df * (1 - tail) / (1 - df);
            const double numerator = df * df * (1 - tail);
            const double numerator_slope = 2 * df - payments * tail * df;
            middle_slope = c * (numerator_slope * (1 - df) + numerator) / ((1 - df) * (1 - df));
        }
        const double sum = c + c * df + middle + tail * df;
        const double sum_slope = c + middle_slope + (payments - 1) * tail;
        const double lead = std::pow(df, first);
        const double by_df = first * lead / df * sum + lead * sum_slope;
        return {lead * sum, by_df * (-df * df / periods)};
    }
};

class Valuer {
public:
    Valuer(const Input& in, bool day_table)
        : _in(in), _curves(in.grid.curves), _values(in.grid.curves), _scratch(in.grid.curves) {
        if (day_table) {
            _table.emplace_back(in.grid, in.market_date);
        }
    }

    void value(std::size_t row, double* out) {
        try {
            if (_in.kind[row] == bill) {
                value_bill(row, out);
            } else {
                value_bond(row, out);
            }
        } catch (const Failed&) {
            std::fill_n(out, unit_figures + _in.key_rates, nan);
        }
    }

private:
    std::int64_t settlement(std::size_t row, const Calendar& calendar) const {
        const Tenor& lag = _in.tenors[static_cast<std::size_t>(_in.settlement_lag[row])];
        const std::int64_t moved =
            add_months(civil(_in.market_date), 12 * lag.years + lag.months, lag.days + 7 * lag.weeks);
        return calendar.adjust(moved, _in.bdc[row]);
    }

    // The sums of the flows' discounted amounts on every curve, of their
    // amounts, and of their NSS values.
    void sum_flows() {
        std::fill(_values.begin(), _values.end(), 0.0);
        _amounts = 0.0;
        _nss_value = 0.0;
        for (const Flow& flow : _flows) {
            const double* factors = _scratch.data();
            if (_table.empty()) {
                _in.grid.discount_factors(flow.pay, _scratch.data());
            } else {
                factors = _table.front().factors(flow.pay);
            }
            for (std::size_t curve = 0; curve < _curves; ++curve) {
                _values[curve] += factors[curve] * flow.amount;
            }
            _amounts += flow.amount;
            if (_in.nss.present) {
                _nss_value += _in.nss.discount_factor(flow.year_fraction) * flow.amount;
            }
        }
        if (_flows.empty()) {
            throw Failed{};
        }
    }

    // Spread, duration, convexity and key rates from the sums.
    void curve_figures(double target, double reference, double accrued, double* out) {
        const double base = _values[0];
        const double amounts = _amounts;
        const double spread =
            newton(target, [base, amounts](double s) { return std::pair{base + s * amounts, amounts}; });
        const double up = _values[1] + spread * _amounts;
        const double down = _values[2] + spread * _amounts;
        out[4] = 1e4 * spread;
        out[7] = (down - up) / (reference * 0.0002);
        out[8] = ((down - accrued) - 2 * reference + (up - accrued)) / (reference * 2e-08);
        for (std::size_t key = 0; key < _in.key_rates; ++key) {
            out[unit_figures + key] = (_values[3 + key] - _values[3 + _in.key_rates + key]) / 2;
        }
    }

    void value_bill(std::size_t row, double* out) {
        const Calendar& calendar = _in.calendars[static_cast<std::size_t>(_in.calendar[row])];
        const std::int64_t settle = settlement(row, calendar);
        const std::int64_t maturity = _in.maturity[row];
        if (settle > maturity) {
            throw Failed{};
        }
        const std::int64_t reference_day = std::max(settle, _in.issue[row]);
        const double term = year_fraction(reference_day, maturity, _in.day_count[row]);
        const double bill_price = _in.quote_type[row] == rate ? 1 - _in.quote[row] * term : _in.quote[row];
        const Civil market = civil(_in.market_date);
        const double year = static_cast<double>(serial(market.year + 1, market.month, market.day) - _in.market_date);
        const double actual = static_cast<double>(maturity - _in.market_date) / year;
        auto yield_of = [term, actual](double p) {
            if (term <= 0.5) {
                return (1 - p) / (p * actual);
            }
            const double a = actual / 2 - 0.25;
            const double c = (p - 1) / p;
            return (std::sqrt(actual * actual - 4 * a * c) - actual) / (2 * a);
        };
        const std::int64_t pay = calendar.adjust(maturity, _in.bdc[row]);
        _flows.assign(1, {pay, year_fraction(reference_day, pay, _in.day_count[row]), 1.0});
        sum_flows();
        out[0] = out[1] = bill_price;
        out[2] = 0.0;
        out[3] = yield_of(bill_price);
        curve_figures(bill_price, bill_price, 0.0, out);
        out[5] = _in.nss.present ? yield_of(_nss_value) : nan;
        out[6] = 1e4 * (out[3] - out[5]);
    }

    void value_bond(std::size_t row, double* out) {
        const Calendar& calendar = _in.calendars[static_cast<std::size_t>(_in.calendar[row])];
        const std::int64_t settle = settlement(row, calendar);
        const std::int64_t dated = _in.dated[row];
        const std::int64_t maturity = _in.maturity[row];
        const std::int64_t day_count = _in.day_count[row];
        const Tenor& frequency = _in.tenors[static_cast<std::size_t>(_in.frequency[row])];
        const int periods = frequency.years == 1 ? 1
                            : frequency.years == 0 && frequency.weeks == 0 && frequency.days == 0 &&
                                      frequency.months > 0 && frequency.months <= 12
                                ? static_cast<int>(12 / frequency.months)
                                : 0;
        if (periods == 0 || _in.yield_type[row] != street) {
            throw Failed{};
        }
        // The schedule: key dates a whole number of periods from the dated date.
        const Civil start = civil(dated);
        const std::int64_t step_months = 12 * frequency.years + frequency.months;
        const std::int64_t step_days = frequency.days + 7 * frequency.weeks;
        const auto accrual = [day_count](std::int64_t from, std::int64_t to) {
            return static_cast<double>(static_cast<float>(year_fraction(from, to, day_count)));
        };
        _schedule.clear();
        for (std::int64_t key = dated, count = 1; key < maturity; ++count) {
            const std::int64_t next = add_months(start, step_months * count, step_days * count);
            if (next <= key) {
                throw Failed{};
            }
            if (next <= maturity) {
                _schedule.push_back({key, next, calendar.adjust(next, _in.bdc[row]), accrual(key, next)});
            }
            key = next;
        }
        const std::int64_t last = _schedule.empty() ? dated : _schedule.back().end;
        if (last != maturity) {
            _schedule.push_back({last, maturity, calendar.adjust(maturity, _in.bdc[row]), accrual(last, maturity)});
        }
        // Accrued interest from the last key date on or before settlement.
        const double coupon = _in.coupon[row];
        double accrued = 0.0;
        if (settle >= dated) {
            std::int64_t previous = dated;
            for (const Period& period : _schedule) {
                if (period.start > settle) {
                    break;
                }
                previous = period.start;
            }
            accrued = coupon * year_fraction(previous, settle, day_count);
        }
        // The periods left, the one holding settlement cut to start there.
        auto remaining = _schedule.begin();
        if (settle > dated) {
            if (settle > maturity) {
                throw Failed{};
            }
            remaining = std::find_if(_schedule.begin(), _schedule.end(),
                                     [settle](const Period& period) { return period.end > settle; });
            for (auto period = remaining; period != _schedule.end(); ++period) {
                period->start = std::max(period->start, settle);
                period->year_fraction = year_fraction(period->start, period->end, day_count);
            }
        }
        _flows.clear();
        for (auto period = remaining; period != _schedule.end(); ++period) {
            double amount = coupon * period->year_fraction;
            if (period == remaining) {
                amount += accrued;
            }
            if (period + 1 == _schedule.end()) {
                amount += 1.0;
            }
            _flows.push_back({period->pay, year_fraction(settle, period->pay, day_count), amount});
        }
        sum_flows();
        const StreetPrice price_at{coupon, periods, static_cast<double>(_flows.size()),
                                 std::min(periods * remaining->year_fraction, 1.0)};
        const double quote = _in.quote[row];
        const std::int64_t quote_type = _in.quote_type[row];
        const double dirty = quote_type == rate          ? price_at(quote).first
                             : quote_type == clean_price ? quote + accrued
                                                         : quote;
        const double clean = quote_type == clean_price ? quote : dirty - accrued;
        out[0] = clean;
        out[1] = dirty;
        out[2] = accrued;
        out[3] = quote_type == rate ? quote : newton(dirty, price_at);
        curve_figures(dirty, clean, accrued, out);
        out[5] = _in.nss.present ? newton(_nss_value, price_at) : nan;
        out[6] = 1e4 * (out[3] - out[5]);
    }

    const Input& _in;
    std::size_t _curves;
    std::vector<DayTable> _table;
    std::vector<Period> _schedule;
    std::vector<Flow> _flows;
    std::vector<double> _values;
    std::vector<double> _scratch;
    double _amounts = 0.0;
    double _nss_value = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor_kernel INPUT OUTPUT [--repeat N] [--day-table]\n");
        return 2;
    }
    int repeat = 1;
    bool day_table = false;
    bool kept = false;
    for (int arg = 3; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "--repeat") == 0 && arg + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++arg]));
        } else if (std::strcmp(argv[arg], "--day-table") == 0) {
            day_table = true;
        } else if (std::strcmp(argv[arg], "--day-table-kept") == 0) {
            day_table = kept = true;
        }
    }
    try {
        const Input in = read_input(argv[1]);
        const std::size_t width = unit_figures + in.key_rates;
        std::vector<double> figures(in.rows * width);
        std::vector<double> wall, cpu;
        for (int pass = 0; pass < repeat; ++pass) {
            const auto started = std::chrono::steady_clock::now();
            const std::clock_t cpu_started = std::clock();
            std::optional<Valuer> valuer;
            for (std::size_t row = 0, next = 0; row < in.rows; ++row) {
                const bool starts = next < in.partition_starts.size() &&
                                    row == static_cast<std::size_t>(in.partition_starts[next]);
                next += starts;
                if (!valuer || (starts && !kept)) {
                    valuer.emplace(in, day_table);
                }
                valuer->value(row, figures.data() + row * width);
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            wall.push_back(took.count());
            cpu.push_back(static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC);
        }
        std::printf("{\"rows\": %zu", in.rows);
        for (const auto& [name, seconds] : {std::pair{"seconds", &wall}, std::pair{"cpu_seconds", &cpu}}) {
            std::printf(", \"%s\": [", name);
            for (std::size_t pass = 0; pass < seconds->size(); ++pass) {
                std::printf("%s%.6f", pass ? ", " : "", (*seconds)[pass]);
            }
            std::printf("]");
        }
        std::printf("}\n");
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(figures.data()),
                  static_cast<std::streamsize>(figures.size() * sizeof(double)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "floor_kernel: %s\n", error.what());
        return 1;
    }
    return 0;
}
