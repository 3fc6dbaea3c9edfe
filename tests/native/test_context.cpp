/*
 * Checks what an evaluation context holds by default and how calendars are looked up in it. The
 * lookups share a context with two calendars whose names differ from their map keys, so a result
 * shows which entry was found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "thrown_text.h"

using Calendar::HolidayCalendar;
using Dates::make_date;

namespace {

// Takes the default calendar and changes only its name, which serves as a label to recognize it
// by.
HolidayCalendar named(const std::string& name) {
    HolidayCalendar cal;
    cal.name = name;
    return cal;
}

EvaluationContext two_calendar_context() {
    return EvaluationContext(make_date(2024, 3, 1), {{"LON", named("london")}, {"NYC", named("new york")}}, {}, {});
}

std::vector<std::string> names_of(const std::vector<HolidayCalendar>& calendars) {
    std::vector<std::string> names;
    for (const auto& cal : calendars) {
        names.push_back(cal.name);
    }
    return names;
}

}  // namespace

TEST(EvaluationContext, DefaultIsTheEpochWithNothingInIt) {
    const EvaluationContext ctx;
    EXPECT_EQ(ctx.market_date, make_date(1970, 1, 1));
    EXPECT_TRUE(ctx.calendars.empty());
    EXPECT_TRUE(ctx.bonds_refdata.bills_refdata.empty());
    EXPECT_TRUE(ctx.bonds_refdata.bonds_refdata.empty());
    EXPECT_EQ(ctx.calibration_config.max_iter, 10000);
    EXPECT_EQ(ctx.calibration_config.x_tol, 1e-6);
}

TEST(EvaluationContext, GetCalendarReturnsACopyByExactName) {
    const auto ctx = two_calendar_context();
    auto cal = ctx.get_calendar("NYC");
    EXPECT_EQ(cal.name, "new york");
    // Changing the result must leave the context's own calendar alone, which would fail if the
    // lookup handed out shared state.
    cal.name = "changed";
    EXPECT_EQ(ctx.calendars.at("NYC").name, "new york");

    EXPECT_EQ(thrown_text<std::string>([&] { ctx.get_calendar("nyc"); }),
              "Could not find calendar nyc in calendar map");
}

TEST(EvaluationContext, GetCalendarsKeepsTheOrderAskedAndFailsAtTheFirstMissingName) {
    const auto ctx = two_calendar_context();
    EXPECT_TRUE(ctx.get_calendars({}).empty());
    // A name asked for twice is returned twice.
    EXPECT_EQ(names_of(ctx.get_calendars({"NYC", "LON", "NYC"})),
              (std::vector<std::string>{"new york", "london", "new york"}));
    // TKY and PAR are both absent; the message names TKY because it is asked for first.
    EXPECT_EQ(thrown_text<std::string>([&] { ctx.get_calendars({"LON", "TKY", "PAR"}); }),
              "Could not find calendar TKY in calendar map");
}
