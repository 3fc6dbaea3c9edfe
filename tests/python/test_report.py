"""The example report runs end to end and reprices its own market."""

import importlib.util
import pathlib

REPORT = pathlib.Path(__file__).resolve().parents[2] / "examples" / "report.py"


def test_report_prints_every_instrument_and_tenor(capsys):
    module_origin = importlib.util.spec_from_file_location("report", REPORT)
    report = importlib.util.module_from_spec(module_origin)
    module_origin.loader.exec_module(report)
    report.main()
    lines = capsys.readouterr().out.splitlines()
    instrument_lines = [line for line in lines if line.startswith(("Bill ", "4."))]
    assert len(instrument_lines) == len(report.BILLS) + len(report.BONDS)
    # The zero curve is bootstrapped from these very quotes: no spread is left over it.
    assert all(float(line.split()[-4]) == 0.0 for line in instrument_lines)
    tenor_lines = [line.split()[0] for line in lines if line.split() and line.split()[0] in report.TENORS]
    assert tenor_lines == report.TENORS
