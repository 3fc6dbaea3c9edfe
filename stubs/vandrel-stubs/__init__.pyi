"""Fixed-income analytics: dates and calendars, bills and bonds, yield curves and their risk.

The extension has three submodules: :mod:`vandrel.date`, :mod:`vandrel.rates` and :mod:`vandrel.core`.
Calculation methods have names with a leading underscore and take their arguments by position only.

Examples
--------
>>> import datetime as dt
>>> import vandrel
>>> vandrel.date.year_frac(dt.date(2024, 3, 1), dt.date(2025, 3, 1), vandrel.date.DCM.ACT_365F)
1.0
"""

from . import core as core, date as date, rates as rates

__version__: str
"""The version of the built extension (``"dev"`` for a development build)."""
