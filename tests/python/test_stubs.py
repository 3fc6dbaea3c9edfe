"""The hand-written stubs in stubs/vandrel-stubs against the module they describe.

Each stub is compared with what the module registers: the same names on the same module or
class, of the same kind (class, function or method, read-only property, read-write attribute,
constant), with the same bases, and with the types of the signature line pybind11 writes.
"""

import ast
import pathlib
import shutil
import textwrap
import types

import pytest

import vandrel
from surface import bare_names, signature

STUBS = pathlib.Path(__file__).resolve().parents[2] / "stubs" / "vandrel-stubs"
# Stub-only bases (in the _*.pyi stubs) that gather what several registered classes offer; their
# members count as declared on each class that derives from them.
_STUB_BASES = {node.name: node for path in STUBS.glob("_*.pyi")
               for node in ast.parse(path.read_text()).body if isinstance(node, ast.ClassDef)}


def _registered(owner, name):
    """Whether the library itself put this name on the module or class (not Python or pybind11)."""
    if name == "__init__":
        return not isinstance(vars(owner)[name], types.WrapperDescriptorType)
    return name == "__version__" or not (name.startswith("__") or name == "_pybind11_conduit_v1_")


def _declared(body, in_class):
    """Name -> (kind, node) for a module or class body of a stub."""
    declared = {}
    for node in body:
        if isinstance(node, ast.ClassDef):
            declared[node.name] = ("class", node)
        elif isinstance(node, ast.FunctionDef):
            decorators = {ast.unparse(d) for d in node.decorator_list}
            kind = ("attribute" if f"{node.name}.setter" in decorators
                    else "property" if "property" in decorators else "function")
            declared[node.name] = (kind, node)
        elif isinstance(node, ast.AnnAssign):
            annotation = node.annotation
            if isinstance(annotation, ast.Subscript) and ast.unparse(annotation.value) == "ClassVar":
                declared[node.target.id] = ("constant", annotation.slice)
            else:
                declared[node.target.id] = ("attribute" if in_class else "constant", annotation)
        elif isinstance(node, ast.ImportFrom):
            # Only "import x as x" re-exports a name from a stub.
            declared.update({a.name: ("module", None) for a in node.names if a.asname == a.name})
    return declared


def _runtime(owner, name):
    """(kind, object) of a registered name, in the kinds of _declared."""
    raw = vars(owner)[name]
    if isinstance(raw, property) and getattr(owner, name) is raw:
        return ("attribute" if raw.fset else "property"), raw
    value = getattr(owner, name)
    if isinstance(value, types.ModuleType):
        return "module", value
    if isinstance(value, type):
        return "class", value
    return ("function" if callable(value) else "constant"), value


def _runtime_signature(func):
    """(parameter types without self, result type) from pybind11's signature line; the stubs use
    bare class names, as surface.signature gives them."""
    params, result = signature(func)
    return [t for name, t in params if name != "self"], result


def _stub_signature(node):
    """Like _runtime_signature; a Sequence parameter stands for the list pybind11 names (it takes any
    sequence), and a class named with its module (where stubs import each other) by its bare name."""
    params = node.args.posonlyargs + node.args.args
    types_ = [bare_names(ast.unparse(a.annotation)).replace("Sequence[", "list[") for a in params if a.arg != "self"]
    return types_, bare_names(ast.unparse(node.returns))


def _compare(owner, body, in_class, path, problems):
    declared = _declared(body, in_class)
    problems += [f"{path}.{n}: registered but not in the stubs"
                 for n in vars(owner) if _registered(owner, n) and n not in declared]
    for name, (kind, node) in declared.items():
        where = f"{path}.{name}"
        if name not in vars(owner):
            problems.append(f"{where}: in the stubs but not registered")
            continue
        runtime_kind, value = _runtime(owner, name)
        if kind != runtime_kind:
            problems.append(f"{where}: {kind} in the stubs, {runtime_kind} at run time")
        elif kind == "class":
            bases = [b.__name__ for b in value.__bases__ if b.__module__.startswith("vandrel")]
            stub_bases = [ast.unparse(b) for b in node.bases]
            if [b for b in stub_bases if b not in _STUB_BASES] != bases:
                problems.append(f"{where}: bases differ from {bases}")
            inherited = [member for b in stub_bases if b in _STUB_BASES for member in _STUB_BASES[b].body]
            _compare(value, inherited + node.body, True, where, problems)
        elif kind == "function":
            if [a.arg for a in node.args.args] not in ([], ["self"]) or node.args.kwonlyargs:
                problems.append(f"{where}: arguments must be positional-only")
            if _stub_signature(node) != _runtime_signature(value):
                problems.append(f"{where}: {_stub_signature(node)} != {_runtime_signature(value)}")
        elif kind in ("property", "attribute"):
            declared_type = bare_names(ast.unparse(node.returns if isinstance(node, ast.FunctionDef) else node))
            if declared_type != _runtime_signature(value.fget)[1]:
                problems.append(f"{where}: {declared_type} != {_runtime_signature(value.fget)[1]}")
        elif kind == "constant" and type(value).__name__ != ast.unparse(node).split("[")[0]:
            problems.append(f"{where}: {ast.unparse(node)} in the stubs, {type(value).__name__} at run time")


@pytest.mark.parametrize("module", [vandrel, vandrel.date, vandrel.rates, vandrel.core], ids=lambda m: m.__name__)
def test_stubs_match_the_registered_surface(module):
    stub = STUBS / ("__init__.pyi" if module is vandrel else module.__name__.split(".")[1] + ".pyi")
    problems = []
    _compare(module, ast.parse(stub.read_text()).body, False, module.__name__, problems)
    assert problems == []


def test_comparison_catches_drift():
    stub = textwrap.dedent("""
        class Tenor:
            def __init__(self, text: int, /) -> None: ...
            def _parse(self) -> None: ...
        class BDC:
            NO_ADJ: ClassVar[DCM]
            @property
            def name(self) -> str: ...
        def add_tenor(date: datetime.date, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC) -> datetime.date: ...
        FOLLOWING: BDC
        year_frac: float
    """)
    problems = []
    _compare(vandrel.date, ast.parse(stub).body, False, "date", problems)
    assert set(problems) >= {
        "date.Tenor.__init__: (['int'], 'None') != (['str'], 'None')",
        "date.Tenor._parse: in the stubs but not registered",
        "date.BDC.NO_ADJ: DCM in the stubs, BDC at run time",
        "date.BDC.value: registered but not in the stubs",
        "date.add_tenor: arguments must be positional-only",
        "date.year_frac: constant in the stubs, function at run time",
        "date.HolidayCalendar: registered but not in the stubs",
    }


USAGE = """
import datetime as dt

import vandrel
from vandrel import core, date, rates

cal = date.HolidayCalendar()
ctx = core.EvaluationContext(dt.date(2024, 3, 1), {"US": cal}, core.CalibrationConfig(10000, 1e-6),
                             rates.BondRefDataConfig({}, {}))
bill = rates.Bill("T", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29), date.BDC.FOLLOWING, date.ACT_360, "US",
                  0.0515, rates.RATE, 1.0, date.Tenor("2D"))
bond = rates.Bond("T", "USD", dt.date(2024, 2, 15), dt.date(2024, 2, 15), dt.date(2034, 2, 15), date.FOLLOWING,
                  date.DCM.ACT_365F, "US", 0.9823, 0.04, rates.QuoteType.CLEAN_PRICE, 1.0, date.Tenor("2D"),
                  date.Tenor("6M"), rates.YieldCalcType.STREET)
curve = rates.ZeroCurve("UST", ctx.market_date, [bill, bond], rates.CONTINUOUS, rates.LOGLINEAR, rates.LOGLINEAR)
bills: list[rates.Bill] = [bill]
bill_curve = rates.NSSBondCurve("B", ctx.market_date, rates.NielsonSiegelSvenssonModel(0, 0, 0, 0, 1, 1), bills, (1.0,),
                                rates.SIMPLE)
risk = rates.RiskYieldCurveSet(curve)
shocked: rates.YieldCurve = risk._get_parallel_curve(0.0001, ctx)
measures: list[float] = [bill._price(ctx), bond._yield(ctx), bond._z_spread(ctx, curve), bond._dv01(risk, ctx),
                         curve._get_df(ctx, dt.date(2030, 3, 1), date.DCM.ACT_365F)]
flows: list[tuple[dt.date, float, float]] = bond._flows(ctx)
ref = rates.BondRefData("T", "USD", dt.date(2024, 2, 15), dt.date(2034, 2, 15), date.NO_ADJ, date.ACT_ACT, "US",
                        date.Tenor("1D"), "X", "ISIN", dt.date(2024, 2, 15), 0.04, date.Tenor("6M"), rates.STREET)
ref.coupon_rate = 0.05
number: int = int(date.BDC(4)) + date.DCM.ACT_360.value
version: str = vandrel.__version__

# What the module refuses at run time, the stubs refuse too (else the ignore is unused).
date.year_frac(dt.date(2024, 1, 1), dt.date(2025, 1, 1), 1)  # type: ignore
date.Tenor(text="2D")  # type: ignore
bond.coupon_rate = 0.05  # type: ignore
"""


def test_mypy_accepts_the_stubs_and_typical_use(tmp_path, monkeypatch):
    mypy_api = pytest.importorskip("mypy.api")
    shutil.copytree(STUBS, tmp_path / "path" / "vandrel")  # the installed name, found before site-packages
    (tmp_path / "use.py").write_text(USAGE)
    monkeypatch.setenv("MYPYPATH", str(tmp_path / "path"))
    # The stubs are checked as the modules the snippet imports.
    out, err, status = mypy_api.run(["--strict", "--cache-dir", str(tmp_path / "cache"), str(tmp_path / "use.py")])
    assert status == 0, out + err
