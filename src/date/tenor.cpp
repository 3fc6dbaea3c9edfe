/*
 * Parses a tenor into one of four counts, combines tenors count by count and moves dates by them.
 * Arithmetic keeps the units apart, so 1Y plus 6M holds one year and six months; only the ordering
 * and add_tenor bring them together. The constructor checks the text before converting it, because
 * std::stoi alone would accept leading blanks or a plus sign and ignore trailing characters.
 */
#include "date/tenor.h"

#include <cctype>
#include <limits>
#include <stdexcept>

#include "core/errors.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The whole text must read "-?[0-9]+[YMWDymwd]".
bool well_formed(const std::string& text) {
    std::size_t pos = (!text.empty() && text[0] == '-') ? 1 : 0;
    const std::size_t digits_begin = pos;
    while (pos < text.size() && is_digit(text[pos])) {
        ++pos;
    }
    // Rejects text without digits ("-M"), without a unit ("3") or with more than one character
    // after the digits ("3MM"), so text[pos] below is the last character.
    if (pos == digits_begin || pos + 1 != text.size()) {
        return false;
    }
    switch (text[pos]) {
        case 'Y': case 'y': case 'M': case 'm': case 'W': case 'w': case 'D': case 'd':
            return true;
        default:
            return false;
    }
}

std::int32_t checked(std::int64_t count) {
    if (count < std::numeric_limits<std::int32_t>::min() || count > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("Tenor arithmetic overflows a 32-bit count");
    }
    return static_cast<std::int32_t>(count);
}

// The result keeps the left operand's text, which needs no parsing again.
template <typename Op>
Tenor combine(const Tenor& a, const Tenor& b, Op op) {
    Tenor result = a;
    // Operands are widened before op runs, so even a product of two 32-bit counts fits, and
    // checked sees the true result before narrowing it.
    result.days = checked(op(std::int64_t{a.days}, std::int64_t{b.days}));
    result.weeks = checked(op(std::int64_t{a.weeks}, std::int64_t{b.weeks}));
    result.months = checked(op(std::int64_t{a.months}, std::int64_t{b.months}));
    result.years = checked(op(std::int64_t{a.years}, std::int64_t{b.years}));
    return result;
}

// The standard conversion's own failure says only "stoi".
std::int32_t parse_count(const std::string& text) {
    try {
        // Drops the unit letter; well_formed has already ensured that the rest is digits with an
        // optional minus, leaving range as the only way to fail.
        return std::stoi(text.substr(0, text.size() - 1));
    } catch (const std::out_of_range& error) {
        throw Errors::ExplainedError<std::out_of_range>(
            error.what(), "the count of tenor " + text + " does not fit in a 32-bit integer");
    }
}

std::int64_t approximate_days(const Tenor& t) {
    // By these totals 12M (360) sorts before 1Y (365), while 30D and 1M are equivalent, neither
    // being less than the other.
    return std::int64_t{t.days} + 7 * std::int64_t{t.weeks} + 30 * std::int64_t{t.months} +
           365 * std::int64_t{t.years};
}

}  // namespace

Tenor::Tenor(const std::string& text) : value(text) {
    if (!well_formed(text)) {
        throw std::invalid_argument(text + " can't be parsed into a valid tenor");
    }
    const std::int32_t count = parse_count(text);
    switch (std::toupper(static_cast<unsigned char>(text.back()))) {
        case 'D': days = count; break;
        case 'W': weeks = count; break;
        case 'M': months = count; break;
        default: years = count; break;
    }
}

Tenor Tenor::operator+(const Tenor& other) const {
    return combine(*this, other, [](std::int64_t a, std::int64_t b) { return a + b; });
}

Tenor Tenor::operator-(const Tenor& other) const {
    return combine(*this, other, [](std::int64_t a, std::int64_t b) { return a - b; });
}

Tenor Tenor::operator*(std::int32_t factor) const {
    // combine wants two operands, so the tenor is passed twice and the second is ignored.
    return combine(*this, *this, [factor](std::int64_t a, std::int64_t) { return a * factor; });
}

bool Tenor::operator<(const Tenor& other) const {
    return approximate_days(*this) < approximate_days(other);
}

Dates::Date add_tenor(const Dates::Date& date, const Tenor& tenor, const Calendar::HolidayCalendar& cal,
                      const dates::enums::BusinessDayConvention& bdc) {
    // Years and months move together, leaving the day alone: 31 January 2023 plus 1M is first 31
    // February, which serial_day below turns into 3 March.
    const auto month = Dates::add_months(date.year() / date.month(),
                                         std::int64_t{tenor.years} * 12 + std::int64_t{tenor.months});
    const Dates::Date moved = month / date.day();
    const std::int64_t serial =
        Dates::serial_day(moved) + tenor.days + 7 * std::int64_t{tenor.weeks};
    // Adjusts once, after all units are added and the day is a real one, so MODIFIED_FOLLOWING
    // compares months with the moved date, not the starting one.
    return Calendar::apply_bdc(Dates::from_serial_day(serial), cal, bdc);
}
