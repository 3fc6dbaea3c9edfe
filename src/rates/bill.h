// Discount bill: the notional paid once at maturity, quoted by discount rate or price.
#pragma once

#include <memory>
#include <string>

#include "core/context.h"
#include "rates/instruments.h"

namespace LinearInstruments {

class Bill : public DebtInstrument {
public:
    // A bill has no coupon dates: their rule is not read. Throws
    // std::invalid_argument for ICMA accrual, a coupon bond's, and as
    // DebtInstrument does.
    Bill(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
         const Dates::Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
         const dates::enums::DayCountMethod& dcm, const std::string& calendar, const double& quote,
         const rates::enums::QuoteType& quote_type, double notional, const Tenor& settlement_lag,
         const Conventions& conventions = {});

    // One row from the reference date (the later of settlement and issue date)
    // to maturity, at full double precision. Throws "Settlement Date is past
    // Maturity" (plain string) once the bill has matured.
    SimpleSchedule schedule(const EvaluationContext& ctx) override;
    // The face on the adjusted maturity date.
    PayFlows unit_flows(const EvaluationContext& ctx) override;

    // Price per unit of face, discount rate and yield from the quote; a quote
    // type other than RATE or PRICE throws the plain string
    // "Quote Type: <number>not supported for Bills".
    double price(const EvaluationContext& ctx);
    double discount_rate(const EvaluationContext& ctx);
    double yield(const EvaluationContext& ctx);
    double z_spread(const EvaluationContext& ctx, const std::shared_ptr<YieldCurves::YieldCurve>& curve);
    double duration(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double convexity(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double dv01(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double effective_convexity(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);

private:
    Dates::Date _reference_date(const EvaluationContext& ctx);
    // Year fraction of the schedule's single row.
    double _term(const EvaluationContext& ctx);
};

}  // namespace LinearInstruments
