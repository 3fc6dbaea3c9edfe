from . import core as core, date as date, rates as rates

__version__: str
