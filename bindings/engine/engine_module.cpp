// vandrel_book._engine: the book job's batch valuation, columns in and columns
// out, valued with the interpreter lock released. Conversion only; the work is
// the core library's (src/book).
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "book/batch_valuation.h"
#include "book/instrument_table.h"
#include "book/pnl_explain.h"
#include "book/zero_shifts.h"
#include "error_notes.h"
#include "rates/bill.h"
#include "rates/bond.h"

namespace py = pybind11;

namespace {

using Factors = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An instrument table over the caller's columns, which it holds while the
// table points into them.
class Columns {
public:
    // Binds the columns in the table by name, so the dict's own order doesn't matter. The
    // constructor either finishes with a pointer set for each column or throws, and the caller
    // then sees a KeyError or ValueError before any valuation begins.
    Columns(const py::dict& columns, std::size_t rows, const std::vector<std::string>& calendar_names,
            const std::vector<std::string>& tenors)
        : _columns(columns), _rows(rows) {
        table.size = rows;
        take("kind", table.kind);
        take("issue_date", table.issue_date);
        take("dated_date", table.dated_date);
        take("maturity_date", table.maturity_date);
        take("coupon", table.coupon);
        take("quote", table.quote);
        take("quote_type", table.quote_type);
        take("day_count", table.day_count);
        take("business_day_convention", table.business_day_convention);
        take("yield_type", table.yield_type);
        take("calendar", table.calendar);
        take("settlement_lag", table.settlement_lag);
        take("frequency", table.frequency);
        take("coupon_dates", table.coupon_dates);
        take("accrual", table.accrual);
        take("lag_days", table.lag_days);
        table.calendar_names = calendar_names;
        for (const auto& text : tenors) {
            table.tenors.emplace_back(text);
        }
    }

    // Its column pointers refer to memory owned by _held, so the table must not be used after this
    // object is gone.
    Book::InstrumentTable table;

private:
    // T is deduced from the table's field, so the field's declared type decides which element type
    // the caller's column is converted to. Changing a field's type in InstrumentTable changes the
    // conversion here with no edit to the calls above.
    template <typename T>
    void take(const char* name, const T*& field) {
        if (!_columns.contains(name)) {
            throw py::key_error(std::string("the instrument columns lack ") + name);
        }
        // An array that already has the right type and a contiguous layout is taken as it is,
        // without a copy; anything else becomes a new converted array. A failed conversion gives
        // an empty handle instead of an exception, which is why the next check starts with
        // !column.
        auto column = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(_columns[name]);
        // The length must equal the row count because the table keeps bare pointers and one common
        // size, so nothing later can tell a short column from a full one. The dimension test comes
        // before shape(0), which isn't valid for a zero-dimensional array.
        if (!column || column.ndim() != 1 || static_cast<std::size_t>(column.shape(0)) != _rows) {
            throw py::value_error(std::string("the instrument column ") + name + " is not a column of " +
                                  std::to_string(_rows) + " numbers");
        }
        // The pointer stays good after the move below, since moving the handle passes on the
        // reference and leaves the array's buffer where it is.
        field = column.data();
        _held.push_back(std::move(column));
    }

    // A reference to the caller's dict, read only by take while the constructor runs.
    const py::dict& _columns;
    std::size_t _rows;
    // Keeps a reference to each array behind the table, including converted copies that nobody
    // else holds. Dropping these references touches Python reference counts, so a Columns object
    // has to be destroyed with the interpreter lock held.
    std::vector<py::array> _held;
};

// (name, holidays as serial days, weekend days numbered from Sunday 0) per calendar.
using CalendarRule = std::tuple<std::string, std::vector<std::int64_t>, std::vector<unsigned>>;

// Builds plain C++ objects from the calendar rules, so the resulting context can be read while the
// interpreter lock is released.
EvaluationContext context_of(std::int64_t market_date, const std::vector<CalendarRule>& calendars) {
    EvaluationContext::CalendarMap by_name;
    for (const auto& [name, holidays, week_ends] : calendars) {
        std::vector<Dates::Date> days;
        for (const std::int64_t day : holidays) {
            days.push_back(Dates::from_serial_day(day));
        }
        std::vector<std::chrono::weekday> weekend;
        for (const unsigned day : week_ends) {
            // std::chrono::weekday counts from Sunday as 0, the same numbering as the rule, so a
            // Saturday and Sunday weekend arrives as 6 and 0 and needs no shift.
            weekend.emplace_back(day);
        }
        // If two rules carry the same name, the later one replaces the earlier.
        by_name.insert_or_assign(name, Calendar::HolidayCalendar(name, std::move(days), std::move(weekend)));
    }
    return EvaluationContext(Dates::from_serial_day(market_date), by_name, {}, {});
}

// A row per curve, a column per pillar date.
YieldCurves::DiscountGrid grid_of(const std::vector<std::int64_t>& days, const Factors& discount_factors,
                                  std::int32_t interpolation) {
    // Testing the dimension count first keeps shape(1) from being asked of a one-dimensional
    // array. With 3 pillar dates, a 2 x 3 array passes as two curves, while its 3 x 2 transpose is
    // refused.
    if (discount_factors.ndim() != 2 || static_cast<std::size_t>(discount_factors.shape(1)) != days.size()) {
        throw py::value_error("discount factors are a row per curve and a column per pillar date");
    }
    std::vector<std::vector<double>> rows;
    for (py::ssize_t curve = 0; curve < discount_factors.shape(0); ++curve) {
        // Factors is a C-ordered array type, so a curve's values lie next to each other and the
        // range from row to row + days.size() covers exactly that curve.
        const double* row = discount_factors.data(curve, 0);
        rows.emplace_back(row, row + days.size());
    }
    // The integer is used as the enumerator's underlying value, so the numbering on the Python
    // side has to agree with InterpolationType.
    return YieldCurves::DiscountGrid(days, rows, static_cast<rates::enums::InterpolationType>(interpolation));
}

// A row of shifts (decimal) per move, a column per knot.
Book::ZeroShifts shifts_of(const std::vector<double>& knot_years, const Factors& shifts) {
    if (shifts.ndim() != 2 || static_cast<std::size_t>(shifts.shape(1)) != knot_years.size()) {
        throw py::value_error("zero-rate shifts are a row per move and a column per knot");
    }
    // The values are passed flat, one move after another: with 3 knots, knot 1 of move 2 is at
    // index 2 * 3 + 1 = 7. The check above ensures that the row width is the knot count.
    return Book::ZeroShifts(knot_years, std::vector<double>(shifts.data(), shifts.data() + shifts.size()));
}

// Gathers the market side of a valuation. When nss is None the model stays empty and is handed on
// that way; when it is given, its six numbers go to the model's constructor in the order received.
Book::BookCurves curves_of(const std::vector<std::int64_t>& days, const Factors& discount_factors,
                           std::int32_t interpolation, std::size_t key_rates,
                           const std::optional<std::vector<double>>& nss, std::int32_t nss_discounting,
                           std::size_t scenarios) {
    std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> model;
    if (nss) {
        if (nss->size() != 6) {
            throw py::value_error("an NSS model has six parameters");
        }
        const auto& p = *nss;
        model.emplace(p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    return Book::BookCurves(grid_of(days, discount_factors, interpolation), key_rates, model,
                            static_cast<rates::enums::DiscountingType>(nss_discounting), scenarios);
}

// The Python exception a failure raises from a function of this module.
py::object exception_of(const std::exception_ptr& failure) {
    // Throwing inside a pybind11 function and calling it sends the C++ exception through the
    // registered translators, so a row's failure gets the same Python type and message as if it
    // had been raised directly. The resulting error_already_set is caught here and only its
    // exception object is kept. The interpreter lock must be held, and failure must not be null.
    try {
        py::cpp_function([failure] { std::rethrow_exception(failure); })();
    } catch (py::error_already_set& raised) {
        return raised.value();
    }
    // Not reached in practice, as the function called above always throws; it gives the compiler a
    // return on this path.
    return py::none();
}

// Hands a result vector to NumPy without copying its elements. The vector moves to the heap and a
// capsule, set as the array's base, deletes it once the last array or view using it is released.
// Without that base pybind11 would copy the data instead.
template <typename T>
py::array_t<T> column(std::vector<T>&& values) {
    auto* held = new std::vector<T>(std::move(values));
    const py::capsule owner(held, [](void* data) { delete static_cast<std::vector<T>*>(data); });
    return py::array_t<T>(static_cast<py::ssize_t>(held->size()), held->data(), owner);
}

// Values row-major, `columns` a row, as a rows x columns array.
py::array_t<double> matrix(std::vector<double>&& values, std::size_t rows, std::size_t columns) {
    auto figures = column(std::move(values));
    // Only the shape changes here, so the vector must already hold rows * columns values. The
    // buffer belongs to the capsule and not to the array, and NumPy refuses to change the size of
    // such an array. Six values with 3 rows and 2 columns put values[2] at row 1, column 0.
    figures.resize({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    return figures;
}

// [(row, exception)] of the rows that failed.
py::list failures_of(const std::vector<std::exception_ptr>& failures) {
    py::list out;
    for (std::size_t row = 0; row < failures.size(); ++row) {
        // A null pointer means the row succeeded. The row number is stored with the exception
        // because the list is sparse: failures of {null, error, null} give one entry, for row 1.
        if (failures[row]) {
            out.append(py::make_tuple(row, exception_of(failures[row])));
        }
    }
    return out;
}

// Works in three stages: inputs are turned into C++ objects with the interpreter lock held, the
// library values them with it released, and the results are wrapped once it is held again. Bad
// input shapes raise for the whole call, while failures recorded for single rows come back in the
// last element of the tuple.
py::tuple value_instruments(const py::dict& instrument_columns, std::size_t rows,
                            const std::vector<std::string>& calendar_names, const std::vector<std::string>& tenors,
                            const std::vector<CalendarRule>& calendars, std::int64_t market_date,
                            const std::vector<std::int64_t>& days, const Factors& discount_factors,
                            std::int32_t interpolation, std::size_t key_rates,
                            const std::optional<std::vector<double>>& nss, std::int32_t nss_discounting,
                            unsigned threads, std::size_t scenarios) {
    // Must outlive the valuation below, which reads the columns through the table's pointers.
    const Columns columns(instrument_columns, rows, calendar_names, tenors);
    const Book::InstrumentTable& table = columns.table;
    const EvaluationContext ctx = context_of(market_date, calendars);
    const Book::BookCurves curves = curves_of(days, discount_factors, interpolation, key_rates, nss, nss_discounting,
                                              scenarios);
    // An empty placeholder, declared outside the block so that the figures survive it and are
    // turned into Python objects only after the lock is back.
    Book::UnitFigures figures(0, 0);
    {
        // No Python object may be created, copied or destroyed until this goes out of scope. Its
        // destructor takes the lock again, also when the valuation throws. Columns taken without a
        // copy are still the caller's memory, so other Python threads must not write to them
        // meanwhile.
        py::gil_scoped_release released;
        figures = Book::value_instruments(table, curves, ctx, threads);
    }
    // Each vector is moved out of figures, so a field can be exported only once. The dict keys are
    // the names Python code looks up.
    py::dict out;
    out["clean_price_unit"] = column(std::move(figures.clean_price));
    out["dirty_price_unit"] = column(std::move(figures.dirty_price));
    out["accrued_unit"] = column(std::move(figures.accrued));
    out["yield_dec"] = column(std::move(figures.yield));
    out["z_spread_bp"] = column(std::move(figures.z_spread_bp));
    out["nss_yield_dec"] = column(std::move(figures.nss_yield));
    out["nss_spread_bp"] = column(std::move(figures.nss_spread_bp));
    out["duration_years"] = column(std::move(figures.duration));
    out["convexity_years2"] = column(std::move(figures.convexity));
    out["dv01_unit"] = column(std::move(figures.dv01));
    out["modified_duration_years"] = column(std::move(figures.modified_duration));
    out["yield_convexity_years2"] = column(std::move(figures.yield_convexity));
    out["yield_dv01_unit"] = column(std::move(figures.yield_dv01));
    // The widths given here must be the key-rate and scenario counts that curves was built with,
    // or the reshape fails. With no scenarios the second matrix has rows rows and no columns.
    return py::make_tuple(out, matrix(std::move(figures.key_rates), rows, key_rates),
                          matrix(std::move(figures.scenario_pnl), rows, scenarios), failures_of(figures.failures));
}

// Follows the same three stages as value_instruments, for two dates at once. Both sets of columns
// share one row count and one list of calendar names, while each has tenors of its own.
py::tuple explain_instruments(const py::dict& earlier_columns, const py::dict& later_columns, std::size_t rows,
                              const std::vector<std::string>& calendar_names,
                              const std::vector<std::string>& earlier_tenors,
                              const std::vector<std::string>& later_tenors, const std::vector<CalendarRule>& calendars,
                              std::int64_t earlier_date, std::int64_t later_date,
                              const std::vector<std::int64_t>& earlier_days, const Factors& earlier_factors,
                              const std::vector<std::int64_t>& later_days, const Factors& later_factors,
                              std::int32_t interpolation, const std::vector<double>& knot_years,
                              const Factors& constants, const Factors& weights, unsigned threads) {
    const Columns earlier(earlier_columns, rows, calendar_names, earlier_tenors);
    const Columns later(later_columns, rows, calendar_names, later_tenors);
    // Both dates' curves use the same interpolation, and constants and weights are defined on the
    // same knots, so each needs a column per knot.
    const Book::ExplainCurves curves{grid_of(earlier_days, earlier_factors, interpolation),
                                     grid_of(later_days, later_factors, interpolation),
                                     shifts_of(knot_years, constants), shifts_of(knot_years, weights)};
    // The two contexts differ only in their market date; the calendars are the same.
    const EvaluationContext ctx0 = context_of(earlier_date, calendars);
    const EvaluationContext ctx1 = context_of(later_date, calendars);
    // The number of moves comes from constants and sets the width of the moved_values matrix
    // below.
    const std::size_t moves = curves.constants.count();
    Book::ExplainFigures figures(0, 0);
    {
        py::gil_scoped_release released;
        figures = Book::explain_instruments(earlier.table, later.table, curves, ctx0, ctx1, threads);
    }
    py::dict out;
    out["dirty_price0"] = column(std::move(figures.dirty_price0));
    out["yield0"] = column(std::move(figures.yield0));
    out["z_spread0_bp"] = column(std::move(figures.z_spread0_bp));
    out["matured"] = column(std::move(figures.matured));
    out["received"] = column(std::move(figures.received));
    out["dirty_price1"] = column(std::move(figures.dirty_price1));
    out["yield1"] = column(std::move(figures.yield1));
    out["z_spread1_bp"] = column(std::move(figures.z_spread1_bp));
    out["carry_price"] = column(std::move(figures.carry_price));
    out["aged_value"] = column(std::move(figures.aged_value));
    out["later_curve_value"] = column(std::move(figures.later_curve_value));
    // Failures are kept apart by date, so the same row can appear in both lists.
    return py::make_tuple(out, matrix(std::move(figures.moved_values), rows, moves), failures_of(figures.failures0),
                          failures_of(figures.failures1));
}

// The vandrel module's Bill and Bond objects, one per row: a Python object
// holds the instrument itself, so that the module's curves and methods take it.
py::list make_instruments(const py::dict& instrument_columns, std::size_t rows,
                          const std::vector<std::string>& calendar_names, const std::vector<std::string>& tenors) {
    // The interpreter lock is held for the whole function, since each row ends in a Python object.
    const Columns columns(instrument_columns, rows, calendar_names, tenors);
    py::list instruments;
    for (std::size_t row = 0; row < rows; ++row) {
        const auto instrument = Book::make_instrument(columns.table, row);
        // Only Bill is tested for. Whatever else make_instrument returns is cast to Bond without a
        // check, so a further instrument type would need its own branch before the fallback.
        if (auto bill = std::dynamic_pointer_cast<LinearInstruments::Bill>(instrument)) {
            // The cast shares ownership through the shared pointer, so the instrument lives on in
            // the list after this function returns.
            instruments.append(py::cast(bill));
        } else {
            instruments.append(py::cast(std::static_pointer_cast<LinearInstruments::Bond>(instrument)));
        }
    }
    return instruments;
}

// Curves with pillar days {10, 20} and {20, 30} come back on days {10, 20, 30}, each with three
// factors. The result is made of plain vectors, which pybind11 converts to Python lists.
std::tuple<std::vector<std::int64_t>, std::vector<std::vector<double>>> common_grid(
    const std::vector<std::vector<std::int64_t>>& days, const std::vector<std::vector<double>>& discount_factors,
    std::int32_t interpolation) {
    const auto grid = YieldCurves::DiscountGrid::on_common_days(
        days, discount_factors, static_cast<rates::enums::InterpolationType>(interpolation));
    std::vector<std::vector<double>> rows(grid.curve_count());
    for (std::size_t curve = 0; curve < grid.curve_count(); ++curve) {
        for (std::size_t pillar = 0; pillar < grid.days().size(); ++pillar) {
            // Both indexes name the same pillar, so this asks for the factor at that pillar and
            // not for one between two.
            rows[curve].push_back(grid.df(curve, {pillar, pillar, 0, 0, true}));
        }
    }
    return {grid.days(), rows};
}

}  // namespace

PYBIND11_MODULE(_engine, m) {
    m.doc() = "The book job's batch valuation: instrument terms as columns in, per-unit figures as columns out.";
    // Runs while the module is being imported, before any of its functions can be called.
    Bindings::register_error_notes();
    // Registers the classes of the instruments make_instruments returns.
    py::module_::import("vandrel");
    // The py::arg names attach to the C++ parameters by position, so reordering the function's
    // parameters means reordering this list as well. The same holds for the definitions below.
    m.def("value_instruments", &value_instruments, py::arg("columns"), py::arg("rows"), py::arg("calendar_names"),
          py::arg("tenors"), py::arg("calendars"), py::arg("market_date"), py::arg("days"),
          py::arg("discount_factors"), py::arg("interpolation"), py::arg("key_rates"), py::arg("nss"),
          py::arg("nss_discounting"), py::arg("threads"), py::arg("scenarios") = 0,
          "Per-unit figures of each instrument row: (columns by name, key-rate DV01s as rows x key rates, scenario "
          "P&L as rows x scenarios, [(row, exception)] of the rows that could not be valued).");
    m.def("explain_instruments", &explain_instruments, py::arg("earlier_columns"), py::arg("later_columns"),
          py::arg("rows"), py::arg("calendar_names"), py::arg("earlier_tenors"), py::arg("later_tenors"),
          py::arg("calendars"), py::arg("earlier_date"), py::arg("later_date"), py::arg("earlier_days"),
          py::arg("earlier_factors"), py::arg("later_days"), py::arg("later_factors"), py::arg("interpolation"),
          py::arg("knot_years"), py::arg("constants"), py::arg("weights"), py::arg("threads"),
          "Per-unit figures of each instrument row at two market dates for the explanation of its P&L: (columns "
          "by name, values over the aged curve moved as rows x moves, [(row, exception)] at the earlier date, the "
          "same at the later date).");
    m.def("make_instruments", &make_instruments, py::arg("columns"), py::arg("rows"), py::arg("calendar_names"),
          py::arg("tenors"),
          "The instrument of each row, with its conventions, as a vandrel.rates.Bill or vandrel.rates.Bond of unit "
          "face.");
    m.def("common_grid", &common_grid, py::arg("days"), py::arg("discount_factors"), py::arg("interpolation"),
          "Curves with pillar dates of their own put on the union of those dates: (days, a row of factors per "
          "curve).");
}
