"""What every concrete class of the module offers for pickle and copy (not a class at run time).

Examples
--------
The examples of this page start from a six-month bill, a zero curve bootstrapped from it and a
context of Friday 1 March 2024 with the bill's calendar, ``US`` (Saturday and Sunday off):

>>> import datetime as dt
>>> from vandrel import core, date, rates
>>> bill = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
...                   date.BDC.FOLLOWING, date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE,
...                   1.0, date.Tenor("2D"))
>>> curve = rates.ZeroCurve("UST", dt.date(2024, 3, 1), [bill], rates.DiscountingType.CONTINUOUS,
...                         rates.InterpolationType.LOGLINEAR, rates.InterpolationType.LOGLINEAR)
>>> ctx = core.EvaluationContext(dt.date(2024, 3, 1), {"US": date.HolidayCalendar()},
...                              core.CalibrationConfig(10000, 1e-6),
...                              rates.BondRefDataConfig({}, {}))
"""

class _Saved:
    """Pickling and copying of the module's objects.

    Every concrete class pickles, copies and deep-copies with :mod:`pickle` and :mod:`copy`, with
    everything the object has computed: an instrument keeps its caches, a curve its calibration (a
    restored calibrated curve answers without calibrating again), a risk set its shocked curves. Objects
    an object holds (a curve's instruments, a risk set's curves) are saved as the Python objects they are,
    so objects shared inside one pickled structure stay shared after loading. A restored object answers
    every later call exactly as the original would have. ``copy.copy`` makes a new object too, like
    ``copy.deepcopy``.

    Examples
    --------
    >>> import pickle
    >>> saved_curve, saved_bill = pickle.loads(pickle.dumps([curve, bill]))
    >>> saved_bill._price(ctx) == bill._price(ctx)
    True
    >>> saved_curve._get_df(ctx, dt.date(2024, 8, 29), date.DCM.ACT_360) == saved_bill._price(ctx)
    True
    """

    def __getstate__(self) -> tuple:  # type: ignore[type-arg]
        """(format version, field, ...); the fields are the object's terms and caches.

        The format version is 1.

        Examples
        --------
        >>> date.Tenor("6M").__getstate__()
        (1, '6M', 0, 0, 6, 0)
        """
    def __setstate__(self, state: object, /) -> None:
        """Restore into a new object (from __new__); TypeError for a live one, TypeError or
        ValueError for a state of another format or shape.

        Raises
        ------
        TypeError
            ``"<class> object is already initialised: __setstate__ restores only a new object"`` for an
            object that is already live; ``"a saved <class> is a tuple, not <type>"``; ``"field <n> of a
            saved <class> cannot be a <type>"``.
        ValueError
            ``"a saved <class> of format <version> cannot be read: this library reads format 1"``;
            ``"a saved <class> has <n> fields, not <m>"``.

        Examples
        --------
        >>> tenor = date.Tenor.__new__(date.Tenor)
        >>> tenor.__setstate__((1, "6M", 0, 0, 6, 0))
        >>> tenor
        Tenor('6M')
        """
    def __reduce__(self) -> tuple:  # type: ignore[type-arg]
        """``(copyreg.__newobj__, (type(self),), self.__getstate__())``: pickle and copy build a new
        object and restore the state into it."""
