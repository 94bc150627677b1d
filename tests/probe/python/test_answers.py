"""The module's answers are the command line's: the same library gives the
same bits, on the same values, for the report, match, every order, a trace
and a diff. Then what only the module does: orders of views, pandas,
notebooks and plots."""

import math

import numpy as np
import pytest

import sumprobe
from conftest import AWKWARD, SUMORDER_VALUES

VALUE_SETS = {
    "sumorder": SUMORDER_VALUES,
    "awkward": AWKWARD,
    "prices": np.round(np.random.default_rng(3).uniform(0, 1000, 500), 2),
}


def hex_of(field):
    return float.fromhex(field["hex"]) if isinstance(field, dict) else float.fromhex(field)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


def close(a, b):
    """Equal but for the last digits the command line's JSON rounds; JSON
    writes infinities and NaNs as "inf" and "nan"."""
    b = float(b)
    return same(a, b) or math.isclose(a, b, rel_tol=1e-13)


@pytest.mark.parametrize("name", VALUE_SETS)
def test_report_is_the_command_lines(name, program):
    values = VALUE_SETS[name]
    report = sumprobe.report(values)
    cli = program(values)
    assert report.count == cli["count"]
    assert same(report.exact, hex_of(cli["exact_sum"]))
    assert close(report.condition, cli["condition_number"])
    assert [r.config for r in report.rows] == [r["configuration"] for r in cli["rows"]]
    for mine, theirs in zip(report.rows, cli["rows"]):
        assert same(mine.result, hex_of(theirs["result"])), mine.config
        assert close(mine.error_ulp, theirs["error_ulp"]), mine.config
        assert close(mine.bound, theirs["bound"]), mine.config
        assert mine.past_bound == theirs["past_bound"]
    asked = ["given/float/pairwise", "given/xmm/openmp:4", "abs-descending/xmm/kahan"]
    assert [r.config for r in sumprobe.report(values, configs=asked).rows] == asked


@pytest.mark.parametrize("name", VALUE_SETS)
def test_match_and_sum_are_the_command_lines(name, program):
    values = VALUE_SETS[name]
    seen = float(values.sum())  # what NumPy printed
    m = sumprobe.match(values, seen)
    cli = program(values, "--match", seen.hex())[0]
    assert m.configs == cli["configurations"]
    assert "given/xmm/pairwise" in m.configs
    for config in m.configs[:10]:
        assert same(float(sumprobe.sum(values, config)), seen), config
    # A value as it was printed: every result that prints so.
    printed = sumprobe.match(SUMORDER_VALUES, "1.4e+02")
    assert printed.configs == [] and "given/x87-64/recursive" in [c for c, _ in printed.printed]


def test_every_order_is_the_command_lines(program):
    values = np.array([1e16, 1.0, -1e16, 0.5, 3.0, -2.0])
    mine = sumprobe.every_order(values)
    cli = program(values, "--order", "all")
    assert list(mine) == [u["unit"] for u in cli["units"]]
    for unit in cli["units"]:
        assert [(r, n, list(e)) for r, n, e in mine[unit["unit"]]] == [
            (hex_of(r["result"]), r["orders"], r["example"]) for r in unit["results"]]
    with pytest.raises(ValueError, match="at most 16 values"):
        sumprobe.every_order(np.ones(17))


@pytest.mark.parametrize("config", ["given/xmm/recursive", "abs-ascending/x87-64/recursive",
                                    "given/xmm/pairwise", "given/float/recursive"])
def test_trace_and_diff_are_the_command_lines(config, program):
    values = VALUE_SETS["awkward"][np.isfinite(VALUE_SETS["awkward"])]
    t = sumprobe.trace(values, config)
    cli = program(values, "--trace", config)
    rows = cli["steps"] if "steps" in cli else cli["operations"]
    assert len(t) == len(rows)
    assert list(t["error_exact"]) == [r["error_hex"] for r in rows]
    assert list(t["accumulated_exact"]) == [r["accumulated_hex"] for r in rows]
    for name in ("error", "accumulated", "running_sum" if "steps" in cli else "sum"):
        assert t[name].dtype == np.float64  # numbers a person can compute with
    d = sumprobe.diff(values, config, "reversed/xmm/recursive")
    cli = program(values, "--diff", config, "reversed/xmm/recursive")
    assert d.first["error_exact"] == cli["a_errors"]["error_hex"]
    assert d.second["error_exact"] == cli["b_errors"]["error_hex"]
    assert d.parted_for_good_at == cli.get("parted_for_good")


def test_two_threads_answer_as_one():
    # From a million values on the work is shared: the same bits either way.
    rng = np.random.default_rng(12)
    a = rng.standard_normal(1 << 20) * 10.0 ** rng.integers(-8, 9, 1 << 20)
    one, two = sumprobe.report(a, threads=1), sumprobe.report(a, threads=2)
    bits = [np.array([r.result for r in x.rows]).view(np.uint64).tolist() for x in (one, two)]
    assert bits[0] == bits[1]
    assert one.to_dict() == two.to_dict()
    value = one.rows[1].result
    assert sumprobe.match(a, value, threads=1) == sumprobe.match(a, value, threads=2)
    assert sumprobe.match(a, value).configs == sumprobe.match(a, value, threads=1).configs
    for threads, error in [(0, ValueError), (-2, ValueError), (1.5, TypeError), (True, TypeError),
                           ("2", TypeError)]:
        with pytest.raises(error, match="threads"):
            sumprobe.report(a[:5], threads=threads)


def test_views_are_summed_in_the_order_asked():
    # NumPy sums a 2-D C array's columns with one running sum per column.
    a = np.random.default_rng(5).standard_normal((1000, 3)) * 10.0 ** np.arange(3)
    column = a[:, 1]  # strided
    assert sumprobe.sum(column, "given/xmm/pairwise") == np.sum(column.copy())
    assert sumprobe.sum(a, "given/xmm/pairwise", order="K") == np.sum(a)
    f = np.asfortranarray(a)
    assert sumprobe.sum(f, "given/xmm/recursive", order="F") == sumprobe.sum(
        a.T.copy(), "given/xmm/recursive")
    with pytest.raises(ValueError, match="order: 'X'"):
        sumprobe.sum(a, "given/xmm/recursive", order="X")
    with pytest.raises(ValueError, match="config: unknown order 'sorted'"):
        sumprobe.sum(a, "sorted/xmm/recursive")
    with pytest.raises(TypeError, match="config: a configuration's name"):
        sumprobe.sum(a, 3)


def test_report_for_people_and_programs():
    report = sumprobe.report(SUMORDER_VALUES)
    assert report.to_dict()["exact"] == 137
    assert "<table>" in report._repr_html_() and "given/xmm/recursive" in report._repr_html_()
    assert all(len(line) <= 100 for line in repr(report).splitlines())
    assert "given/xmm/pairwise" in sumprobe.__doc__  # the table of tools, for help(sumprobe)
    pandas = pytest.importorskip("pandas")
    frame = report.to_pandas()
    assert frame.loc["given/xmm/recursive", "result"] == 0
    assert frame["error"].dtype == np.float64


def test_sums_that_skip_nans_are_named_with_skipna():
    pandas = pytest.importorskip("pandas")
    values = np.random.default_rng(9).standard_normal(1000) * 1e3
    values[::7] = np.nan
    series = pandas.Series(values)
    for seen in (series.sum(), np.nansum(values)):
        assert "given/xmm/pairwise" in sumprobe.match(series, seen, skipna=True).configs
        assert sumprobe.match(series, seen).configs == []  # NaN is what every sum gives
        assert sumprobe.sum(series, "given/xmm/pairwise", skipna=True) == seen
    assert sumprobe.fsum(values, skipna=True) == sumprobe.fsum(values[~np.isnan(values)])
    assert np.isnan(sumprobe.fsum(values))
    assert sumprobe.report(values, skipna=True).notes["nan"] == 0


def test_plot_draws_the_traces_numbers():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    ax = sumprobe.plot(SUMORDER_VALUES, ["given/xmm/recursive", "abs-descending/xmm/recursive"])
    lines = ax.get_lines()
    assert [line.get_label() for line in lines] == ["given/xmm/recursive",
                                                    "abs-descending/xmm/recursive"]
    assert list(lines[0].get_ydata()) == list(sumprobe.trace(SUMORDER_VALUES,
                                                             "given/xmm/recursive")["accumulated"])
    # The command line's three when none are named.
    drawn = sumprobe.plot(SUMORDER_VALUES).get_lines()
    assert [line.get_label() for line in drawn] == ["given/xmm/recursive", "given/x87-64/recursive",
                                                    "given/xmm/pairwise"]


def test_plot_without_matplotlib_says_what_to_install(monkeypatch):
    import sys
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match="apt-get install python3-matplotlib"):
        sumprobe.plot(SUMORDER_VALUES)


def test_the_docstrings_examples_run():
    import doctest
    result = doctest.testmod(sumprobe, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert result.attempted > 0 and result.failed == 0
