"""What every enumeration of the module offers (not a module at run time).

Examples
--------
The examples of this page use the module's submodules:

>>> from vandrel import date, rates
"""

class _Enum:
    """The common behaviour of :class:`~vandrel.date.BDC`, :class:`~vandrel.date.DCM` and the enumerations
    of :mod:`vandrel.rates`.

    A member is made from its number; numbers are fixed and any 32-bit number makes a value, named "???"
    when it has no name. Members convert to ``int``, index sequences, hash, and compare equal by number:
    also to plain numbers and to members of other enumerations with the same number
    (``date.BDC.FOLLOWING == rates.QuoteType.SPREAD`` is ``True``). They pickle and copy by number.

    Parameters
    ----------
    value : int
        The member's number.

    Raises
    ------
    TypeError
        For a value that is not an integer fitting in 32 bits.

    Examples
    --------
    >>> date.BDC(1)
    <BDC.FOLLOWING: 1>
    >>> date.BDC(1) == date.BDC.FOLLOWING, int(date.DCM.ACT_365F), rates.QuoteType.PRICE.value
    (True, 3, 2)
    >>> date.DCM(4).name
    '???'
    """

    def __init__(self, value: int, /) -> None: ...
    def __int__(self) -> int:
        """The member's number."""
    def __index__(self) -> int:
        """The member's number, so members index sequences."""
    @property
    def name(self) -> str:
        """The member's name, "???" for a number with no name."""
    @property
    def value(self) -> int:
        """The member's number."""
