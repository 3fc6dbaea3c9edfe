// A sum of many terms whose rounding errors are carried along and added back
// at the end (Neumaier's improvement of Kahan's summation), term by term as
// Python's sum() of floats takes it, so that a figure summed here and one
// summed there are the same bits.
#pragma once

#include <cmath>

namespace Numerics {

class CompensatedSum {
public:
    void add(double term) {
        const double total = _total + term;
        // What the addition lost, taken from the smaller of the two.
        _lost += std::abs(_total) >= std::abs(term) ? (_total - total) + term : (term - total) + _total;
        _total = total;
    }

    // The lost part is left out when it is not finite, so that an infinite or
    // overflowed sum stays what it is instead of turning into NaN.
    double value() const { return _lost != 0.0 && std::isfinite(_lost) ? _total + _lost : _total; }

private:
    double _total = 0.0;
    double _lost = 0.0;
};

}  // namespace Numerics
