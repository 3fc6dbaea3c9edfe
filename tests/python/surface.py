"""The registered surface of the module as data.

Every class of the three submodules, and every callable the library registered on them (functions,
constructors, methods, property getters and setters), each with the types of its positional
arguments and of its result as pybind11's signature line gives them, class names bare.
"""

import ast
import datetime as dt
import re
import types

from vandrel import core, rates
from vandrel import date as vd

MODULES = (vd, rates, core)
CLASSES = {name: value for module in MODULES for name, value in vars(module).items() if isinstance(value, type)}

# pybind11 qualifies registered types with their module and names not yet registered with their
# C++ namespaces; the bare class name stands for both.
_QUALIFIERS = re.compile(r"\bvandrel\.\w+\.|\b\w+::")


def bare_names(text):
    """A type's text with its module and namespace qualifiers taken off."""
    return _QUALIFIERS.sub("", text)


def signature(func):
    """([(name, type)] of the parameters, result type) from pybind11's signature line."""
    line = bare_names(func.__doc__.lstrip().splitlines()[0])
    node = ast.parse(f"def {'f' if line.startswith('(') else ''}{line}: ...").body[0]
    return [(a.arg, ast.unparse(a.annotation)) for a in node.args.args], ast.unparse(node.returns)


class Callable:
    """One registered entry point: func(*args) with args of the types in params; shown by its name."""

    def __init__(self, name, func, params, result):
        self.name = name
        self.func = func
        self.params = params
        self.result = result

    def __repr__(self):
        return self.name


def _native(value):
    return isinstance(value, types.BuiltinFunctionType)


def _class_callables(module, cls):
    prefix = f"{module.__name__.split('.')[-1]}.{cls.__name__}"
    for name, raw in vars(cls).items():
        if name == "_pybind11_conduit_v1_":
            continue
        if type(raw) is property:
            getter, setter = raw.fget, raw.fset
            # A getter's own signature may type its instance as a mere object (enumerations).
            yield Callable(f"{prefix}.{name}", getter, (cls.__name__,), signature(getter)[1])
            if setter is not None:
                value_type = signature(setter)[0][1][1]
                yield Callable(f"{prefix}.{name}=", setter, (cls.__name__, value_type), "None")
        elif _native(getattr(raw, "__func__", None)):
            params, result = signature(raw.__func__)
            if name == "__init__":
                yield Callable(prefix, cls, tuple(t for _, t in params[1:]), cls.__name__)
            else:
                yield Callable(f"{prefix}.{name}", raw.__func__, (cls.__name__,) + tuple(t for _, t in params[1:]),
                               result)


def callables():
    """Every registered entry point, in registration order."""
    found = []
    for module in MODULES:
        for name, value in vars(module).items():
            if isinstance(value, type):
                found += _class_callables(module, value)
            elif _native(value):
                params, result = signature(value)
                found.append(Callable(f"{module.__name__.split('.')[-1]}.{name}", value,
                                      tuple(t for _, t in params), result))
    return found


def parse(type_text):
    """A type as (head, arguments): ("list", [("float", [])]) for "list[float]"."""
    def walk(node):
        if isinstance(node, ast.Subscript):
            items = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
            return ast.unparse(node.value), [walk(item) for item in items]
        return ast.unparse(node), []
    return walk(ast.parse(type_text, mode="eval").body)


def classes_in(type_text):
    """The registered classes a type names, at any depth."""
    def walk(head, args):
        return ([CLASSES[head]] if head in CLASSES else []) + [c for arg in args for c in walk(*arg)]
    return walk(*parse(type_text))


_SCALARS = {"float": float, "int": int, "bool": bool, "str": str, "datetime.date": dt.date}


def conforms(value, type_text):
    """Whether value is of the type, in the sense of the stubs (exact builtin types, instances of classes)."""
    def check(value, head, args):
        if head == "None":
            return value is None
        if head == "object":
            return True
        if head in _SCALARS:
            return type(value) is _SCALARS[head]
        if head in CLASSES:
            return isinstance(value, CLASSES[head])
        if head == "list":
            return type(value) is list and all(check(v, *args[0]) for v in value)
        if head == "tuple" and not args:
            return type(value) is tuple
        if head == "tuple":
            return type(value) is tuple and len(value) == len(args) and all(
                check(v, *a) for v, a in zip(value, args))
        if head == "dict":
            return type(value) is dict and all(check(k, *args[0]) and check(v, *args[1]) for k, v in value.items())
        raise AssertionError(f"no check for the type {head}")
    return check(value, *parse(type_text))
