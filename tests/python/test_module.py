"""Module frame: import, submodules, date conversion and how native failures surface."""

import datetime as dt
import os
import pathlib
import subprocess
import sys

import pytest

import vandrel
from vandrel import core, rates
from vandrel import date as vd

MODULE_DOC = (
    "\n        Pybind11 example plugin\n        -----------------------\n\n"
    "        .. currentmodule:: vandrel\n\n        .. autosummary::\n"
    "           :toctree: _generate\n\n           add\n           subtract\n    "
)


def test_module_attributes_and_submodule_order():
    assert vandrel.__doc__ == MODULE_DOC
    assert vandrel.__version__ == "dev"
    names = [n for n in vars(vandrel) if n in ("date", "rates", "core", "__version__")]
    assert names == ["date", "rates", "core", "__version__"]
    assert vandrel.date.__doc__ == "Date Operations"
    assert vandrel.rates.__doc__ == "Rates related functionalities"
    assert vandrel.core.__doc__ == "Core related functionalities"
    assert sys.modules["vandrel.date"] is vandrel.date


def test_date_registration_order_and_docstrings():
    names = [n for n in vars(vd) if not n.startswith("__")]
    public = [n for n in names if n in ("Tenor", "HolidayCalendar", "BDC", "DCM", "add_tenor", "year_frac")]
    assert public == ["Tenor", "HolidayCalendar", "BDC", "DCM", "add_tenor", "year_frac"]
    # The binding layer puts the generated signature before the docstring.
    assert "\n        Add a Tenor to a sepcific date\n    " in vd.add_tenor.__doc__
    assert "\n        Compute the year frac between two dates\n    " in vd.year_frac.__doc__


def test_datetime_is_taken_as_its_date_and_results_are_exact_dates():
    cal = vd.HolidayCalendar()
    moved = vd.add_tenor(dt.datetime(2024, 3, 15, 18, 30, tzinfo=dt.timezone.utc), vd.Tenor("0D"), cal, vd.BDC.NO_ADJ)
    assert moved == dt.date(2024, 3, 15)
    assert type(moved) is dt.date


class MyDate(dt.date):
    pass


class EarlierYearDate(dt.date):
    @property
    def year(self):
        return 2000


def test_date_subclass_is_accepted():
    assert vd.year_frac(MyDate(2024, 1, 1), MyDate(2024, 1, 15), vd.DCM.ACT_360) == pytest.approx(14 / 360)


def test_date_subclass_is_read_through_its_attributes():
    days = (dt.date(2024, 1, 15) - dt.date(2000, 1, 1)).days
    assert vd.year_frac(EarlierYearDate(2024, 1, 1), dt.date(2024, 1, 15), vd.DCM.ACT_360) == days / 360


def _date_with(**fields):
    return type("OddDate", (dt.date,), {name: property(lambda self, v=value: v) for name, value in fields.items()})


@pytest.mark.parametrize("fields", [{"month": 13}, {"year": -40000}, {"year": 0}, {"year": 10000}, {"day": 30},
                                    {"day": 2**70}, {"month": "2"}, {"day": 1.0}])
def test_date_subclass_with_impossible_fields_is_refused_like_a_non_date(fields):
    odd = _date_with(**fields)(2024, 2, 1)
    with pytest.raises(TypeError, match=r"^year_frac\(\): incompatible function arguments"):
        vd.year_frac(odd, dt.date(2024, 3, 1), vd.DCM.ACT_360)
    with pytest.raises(TypeError, match="incompatible"):
        core.EvaluationContext(odd, {}, core.CalibrationConfig(10, 1e-6), rates.BondRefDataConfig({}, {}))


@pytest.mark.parametrize("bad", [None, "2024-03-15", 20240315, dt.time(12, 0)])
def test_non_dates_are_refused(bad):
    with pytest.raises(TypeError, match=r"^year_frac\(\): incompatible function arguments"):
        vd.year_frac(bad, dt.date(2024, 1, 1), vd.DCM.ACT_360)


def test_unreturnable_date_is_a_type_error_caused_by_value_error():
    with pytest.raises(TypeError) as info:
        vd.add_tenor(dt.date(2024, 1, 1), vd.Tenor("8000Y"), vd.HolidayCalendar(), vd.BDC.NO_ADJ)
    assert str(info.value).startswith(
        "Unable to convert function return value to a Python type! The signature was\n\t"
    )
    assert isinstance(info.value.__cause__, ValueError)


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda: vd.Tenor("3X"), ValueError, "3X can't be parsed into a valid tenor"),
        (lambda: vd.Tenor("2147483648D"), IndexError, "stoi"),
        (lambda: vd.year_frac(dt.date(2024, 1, 1), dt.date(2024, 2, 1), vd.DCM.ACT_ACT), ValueError,
         "Unsupported Day Count Method: 0"),
        (lambda: vd.add_tenor(dt.date(2024, 1, 1), vd.Tenor("40000Y"), vd.HolidayCalendar(), vd.BDC.NO_ADJ),
         OverflowError, "Date arithmetic leaves the representable years"),
    ],
)
def test_native_failures_map_to_python_exceptions(call, error, text):
    with pytest.raises(error) as info:
        call()
    assert str(info.value) == text


def _python311():
    for candidate in ("python3.11",):
        try:
            out = subprocess.run([candidate, "-c", "import sys; print(sys.version_info[:2] == (3, 11))"],
                                 capture_output=True, text=True, timeout=60)
            if out.stdout.strip() == "True":
                return candidate
        except OSError:
            pass
    roots = [os.environ.get("PYENV_ROOT"), str(pathlib.Path.home() / ".pyenv")]
    for root in filter(None, roots):
        found = sorted(pathlib.Path(root).glob("versions/3.11*/bin/python3.11"), reverse=True)
        if found:
            return str(found[0])
    return None


def test_loading_under_another_interpreter_is_refused():
    python311 = _python311()
    if python311 is None:
        pytest.skip("no Python 3.11 interpreter on this machine")
    script = (
        "import importlib.util, sys\n"
        "module_origin = importlib.util.spec_from_file_location('vandrel', sys.argv[1])\n"
        "try:\n"
        "    importlib.util.module_from_spec(module_origin)\n"
        "except ImportError as e:\n"
        "    print(e)\n"
        "else:\n"
        "    print('imported')\n"
    )
    out = subprocess.run([python311, "-c", script, vandrel.__file__], capture_output=True, text=True, timeout=60)
    version = subprocess.run([python311, "-c", "import sys; print(sys.version)"], capture_output=True, text=True,
                             timeout=60).stdout.strip()
    assert out.stdout.strip() == (
        "Python version mismatch: module was compiled for Python 3.12, "
        f"but the interpreter version is incompatible: {version}."
    )
