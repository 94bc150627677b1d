"""What the order of additions, the arithmetic unit and the method make of
a sum of your own values, against their exact sum.

    >>> import numpy as np, sumprobe
    >>> a = np.array([1e20, 17, -10, 130, -1e20])
    >>> sumprobe.fsum(a), a.sum()
    (137.0, 0.0)
    >>> sumprobe.match(a, a.sum()).configs[:2]
    ['given/xmm/pairwise', 'given/float/pairwise']

Functions take array_like values: NumPy arrays of float64, float32,
integers or bools, of any shape, strides and memory order, pandas Series
(through to_numpy()), or lists. Integers that binary64 cannot hold exactly
raise ValueError rather than being rounded.

fsum        the correctly rounded sum, over all axes or some
ExactSum    an exact sum taken a chunk at a time, merged, pickled
sum         what one configuration (ORDER/UNIT/METHOD) gives
report      every configuration's result against the exact sum
match       the configurations that give a value you saw
every_order what each order of at most 16 values gives on each unit
trace       a sum step by step, with each step's exact error
diff        where two configurations' errors part
plot        the accumulated error per step, with matplotlib

A configuration is named ORDER/UNIT/METHOD, as the command line sumprobe
names it: given/xmm/recursive is a plain loop in an SSE2 register,
given/x87-64/recursive R's sum in long double, given/xmm/pairwise NumPy's
sum of a contiguous array. The table below, sumprobe.tools() and the
manual (man sumprobe) say which configuration gives which tool's sum.
"""

import numbers
import os
from collections import namedtuple

import numpy as np

from . import _sumprobe
from ._sumprobe import ExactSum, STATE_VERSION



def tools():
    """(tool, configuration) pairs: the configuration that gives each
    tool's sum (':T' where the tool sets a thread count T, ':H' a count of
    hardware threads)."""
    return _sumprobe.tools()


__doc__ += "\nWhich configuration gives which tool's sum:\n\n" + "".join(
    f"    {config:<32} {tool}\n" for tool, config in tools())

__all__ = ["tools", "fsum", "ExactSum", "sum", "report", "Report", "Row", "match", "every_order",
           "trace", "diff", "plot", "default_configurations", "STATE_VERSION"]


def _array(a, name="a"):
    """a as an ndarray, without a copy where it is one already."""
    if hasattr(a, "to_numpy") and not isinstance(a, np.ndarray):
        a = a.to_numpy()  # pandas: a view of its memory where it allows
    try:
        a = np.asarray(a)
    except (TypeError, ValueError) as e:
        raise TypeError(f"{name}: not array_like: {e}") from None
    if a.dtype.kind not in "fiub" or (a.dtype.kind == "f" and a.dtype.itemsize not in (4, 8)):
        raise TypeError(f"{name}: cannot sum an array of dtype {a.dtype}; float64, float32, "
                        "integer and bool arrays are read")
    if not a.dtype.isnative:
        a = a.astype(a.dtype.newbyteorder("="))
    return a


def _values(a, order="C", skipna=False):
    """Every value of a as a contiguous float64 array, in the given order:
    'C' (the last index fastest, as a.ravel() and a.flat) or 'F', or 'K'
    (as the values lie in memory, which is the order numpy.sum reads a
    whole contiguous array in). skipna: NaNs read as +0, in a copy."""
    if order not in ("C", "F", "K"):
        raise ValueError(f"order: {order!r} is not 'C', 'F' or 'K'")
    a = _array(a)
    if order != "C":
        a = np.ravel(a, order=order)
    if not (a.dtype == np.float64 and a.ndim == 1 and a.flags.c_contiguous):
        a = _sumprobe.values(a)
    return _skipping_nans(a) if skipna else a


def _skipping_nans(values):
    # As pandas' sum(skipna=True) and numpy.nansum make them: NaN as +0.
    nans = np.isnan(values)
    return np.where(nans, 0.0, values) if nans.any() else values


def _config(config, name="config"):
    if not isinstance(config, str):
        raise TypeError(f"{name}: a configuration's name, ORDER/UNIT/METHOD, not "
                        f"{type(config).__name__}")
    return config


def fsum(a, axis=None, skipna=False):
    """The correctly rounded sum of the values of a: their real sum, rounded
    once to the nearest float64 (ties to even).

    a is read where it lies, whatever its strides and memory order, without
    a copy and without the GIL. axis is None (every value), an int or a
    tuple of ints, as numpy.sum's; the result is a numpy.float64, or an
    array of them.

    Unlike math.fsum, infinities and NaNs give what an addition would (inf
    and -inf together give NaN, the first NaN is returned), and a sum past
    the float64 range is an infinity rather than an OverflowError. A sum is
    -0.0 only when every value is -0.0. skipna=True sums the values with
    each NaN read as +0, as pandas' sum and numpy.nansum do, in a copy.
    """
    a = _array(a)
    if skipna and a.dtype.kind == "f":
        a = np.where(np.isnan(a), a.dtype.type(0), a)
    if axis is None:
        axes = tuple(range(a.ndim))
    else:
        try:
            axes = np.core.numeric.normalize_axis_tuple(axis, a.ndim, "axis")
        except TypeError:
            raise TypeError(f"axis: an int or a tuple of ints, not {axis!r}") from None
    kept = [d for d in range(a.ndim) if d not in axes]
    view = np.transpose(a, kept + list(axes))  # a view: the summed axes last
    out = _sumprobe.fsum_blocks(view, len(axes))
    return out[()] if out.ndim == 0 else out


def sum(a, config, order="C", skipna=False):  # noqa: A001 (NumPy's name, as numpy.sum shadows it)
    """What the configuration config (ORDER/UNIT/METHOD, as
    'given/xmm/recursive') gives for the values of a.

    The values are taken in order ('C': a.ravel()'s order, the last index
    fastest; 'F': the first index fastest; 'K': as they lie in memory),
    then arranged as config's ORDER says (given keeps them). skipna=True
    reads each NaN as +0, as pandas' sum(skipna=True) and numpy.nansum do:
    their sums are then given/xmm/pairwise's. Every function that takes
    values takes order and skipna alike.
    """
    return np.float64(_sumprobe.sum(_values(a, order, skipna), _config(config)))


Row = namedtuple("Row", "config result error error_ulp relative bound bound_ulp past_bound")
Row.__doc__ = """One configuration's result against the exact sum: error is result -
exact sum, error_ulp the same in units in the last place of the exact sum
(in the result's format), relative the error over |exact sum|, bound the
method's bound on |error| (bound_ulp in ulps), past_bound whether the
error is beyond it."""


class Report:
    """Every configuration's result for some values against their exact sum.

    rows        Row tuples, one per configuration
    exact       the exact sum, rounded once
    magnitudes  the exact sum of |x|
    condition   magnitudes / |exact|: how much the values amplify the
                rounding of a sum
    count       how many values
    notes       what the values hold that a sum meets: NaNs, infinities,
                subnormals, negative zeros
    """

    def __init__(self, analysed, notes):
        self.count = analysed["count"]
        self.exact = np.float64(analysed["exact"])
        self.magnitudes = np.float64(analysed["magnitudes"])
        self.condition = np.float64(analysed["condition"])
        self.rows = [Row(*r) for r in analysed["rows"]]
        self.notes = notes

    def to_dict(self):
        """The report as plain Python objects, as JSON would hold it."""
        return {"count": self.count, "exact": float(self.exact),
                "magnitudes": float(self.magnitudes), "condition": float(self.condition),
                "notes": dict(self.notes), "rows": [r._asdict() for r in self.rows]}

    def to_pandas(self):
        """The rows as a pandas DataFrame, indexed by configuration."""
        try:
            import pandas
        except ImportError:
            raise ImportError("Report.to_pandas needs pandas: apt-get install python3-pandas "
                              "(or pip install pandas); to_dict() needs nothing") from None
        return pandas.DataFrame(self.rows, columns=Row._fields).set_index("config")

    def _lines(self):
        yield f"{self.count} values, exact sum {self.exact!r}, condition number {self.condition:.3g}"
        width = max([len("configuration")] + [len(r.config) for r in self.rows])
        yield f"{'configuration':<{width}}  {'result':>24}  {'error ulp':>10}  {'bound ulp':>10}"
        for r in self.rows:
            yield (f"{r.config:<{width}}  {r.result!r:>24}  {r.error_ulp:>10.3g}  "
                   f"{r.bound_ulp:>10.3g}")

    def __repr__(self):
        return "\n".join(self._lines())

    def _repr_html_(self):
        from html import escape
        head = "".join(f"<th>{escape(f)}</th>" for f in Row._fields)
        body = "".join("<tr>" + "".join(f"<td>{escape(str(v))}</td>" for v in r) + "</tr>"
                       for r in self.rows)
        return (f"<p>{self.count} values, exact sum {escape(repr(self.exact))}, condition "
                f"number {self.condition:.3g}</p><table><thead><tr>{head}</tr></thead>"
                f"<tbody>{body}</tbody></table>")


def _notes(values):
    finite = np.isfinite(values)
    tiny = finite & (values != 0) & (np.abs(values) < np.finfo(np.float64).tiny)
    return {"nan": int(np.isnan(values).sum()), "infinite": int(np.isinf(values).sum()),
            "subnormal": int(tiny.sum()), "negative_zero": int(((values == 0) & np.signbit(values)).sum())}


def _threads(threads):
    """The threads asked for, or as many as the machine has, as the command
    line's --threads takes them."""
    if threads is None:
        return os.cpu_count() or 1
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral):
        raise TypeError(f"threads: a whole number or None, not {type(threads).__name__}")
    if threads < 1:
        raise ValueError(f"threads: at least 1, not {threads}")
    return min(int(threads), 1 << 16)  # no pass splits further than two


def report(a, configs=None, order="C", skipna=False, threads=None):
    """Each configuration's result for the values of a against their exact
    sum: a Report. configs is a list of names (ORDER/UNIT/METHOD); None
    gives the command line's default rows. order is as sum()'s. threads:
    from a million values on, the work is shared between two of them (None:
    as many as the machine has), with the same bits."""
    values = _values(a, order, skipna)
    if configs is not None:
        if isinstance(configs, str):
            configs = [configs]
        configs = [_config(c, "configs") for c in configs]
    return Report(_sumprobe.analyse(values, configs, _threads(threads)), _notes(values))


Match = namedtuple("Match", "value configs orders arrivals printed printed_orders nearest")
Match.__doc__ = """Which configurations give a value: configs give it exactly; orders,
per unit, how many orders of the values do (unit, orders, of all, one
order as positions from 1); arrivals, the threaded sums that give it in
some orders of their threads' arrival; printed, those whose result reads
as the value printed as it was written; nearest, where nothing gives it,
the three nearest results."""


def match(a, value, order="C", skipna=False, threads=None):
    """The configurations whose sum of the values of a is value: a float,
    or a str as you saw it printed ('1234567.89' is matched by every result
    that prints so with 2 decimals). threads is as report()'s."""
    if isinstance(value, str):
        text = value
    elif isinstance(value, numbers.Real):
        text = float(value).hex() if np.isfinite(value) else repr(float(value))
    else:
        raise TypeError(f"value: a number or its text, not {type(value).__name__}")
    m = _sumprobe.match(_values(a, order, skipna), text, _threads(threads))
    return Match(**m)


def every_order(a, order="C", skipna=False):
    """What every order of the values of a (at most 16) gives on each unit:
    a dict from unit name to a list of (result, how many orders give it,
    one such order as positions from 1), smallest result first."""
    return {unit: results for unit, _count, results in _sumprobe.every_order(_values(a, order, skipna))}


def trace(a, config, order="C", skipna=False):
    """The configuration's sum of the values of a, one rounding at a time,
    as a NumPy structured array.

    For a running sum (METHOD recursive) a row is a step: position (of the
    addend in the values, from 1), addend, running_sum, error (of this
    step: new sum - old sum - addend), accumulated (the running sum less
    the real sum of the values added so far), labels. For a tree method
    (pairwise, lanes:K) a row is an operation: depth, a, b, sum, error,
    accumulated, labels. The errors are exact, rounded here to float64;
    error_exact and accumulated_exact hold them exactly, in C99
    hexadecimal.
    """
    t = _sumprobe.trace(_values(a, order, skipna), _config(config))
    if t["kind"] == "steps":
        numeric = [("position", "i8"), ("addend", "f8"), ("running_sum", "f8")]
    else:
        numeric = [("depth", "i4"), ("a", "f8"), ("b", "f8"), ("sum", "f8")]
    fields = numeric + [("error", "f8"), ("accumulated", "f8"), ("error_exact", "O"),
                        ("accumulated_exact", "O"), ("labels", "O")]
    out = np.empty(len(t["error"]), dtype=fields)
    for name, _ in fields:
        out[name] = t[name]
    return out


Diff = namedtuple("Diff", "first second parted_at parted_for_good_at")
Diff.__doc__ = """Two configurations' errors compared: first and second hold each one's
result, steps, largest_step (from 1), largest_error and error (result -
exact sum, also as error_exact); parted_at is the first step where two
running sums differ, parted_for_good_at the step from which their
accumulated errors never agree again (None where they do not part, or
for a tree method)."""


def diff(a, config1, config2, order="C", skipna=False):
    """Where two configurations' sums of the values of a part: a Diff."""
    d = _sumprobe.diff(_values(a, order, skipna), _config(config1, "config1"),
                       _config(config2, "config2"))
    return Diff(**d)


def plot(a, configs=("given/xmm/recursive", "given/x87-64/recursive", "given/xmm/pairwise"),
         ax=None, order="C", skipna=False):
    """Draws each configuration's accumulated error (running sum less the
    real sum so far) against the step, on ax or a new figure's axes; returns
    the axes."""
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("sumprobe.plot needs matplotlib: apt-get install python3-matplotlib "
                          "(or pip install matplotlib); sumprobe.trace gives the same numbers "
                          "without it") from None
    if isinstance(configs, str):
        configs = [configs]
    values = _values(a, order, skipna)
    if ax is None:
        ax = plt.figure().add_subplot()
    for config in configs:
        t = trace(values, config)
        ax.plot(np.arange(1, len(t) + 1), t["accumulated"], label=config)
    ax.set_xlabel("step")
    ax.set_ylabel("accumulated error")
    ax.legend()
    return ax


def default_configurations():
    """The names of the rows report() gives with none asked for."""
    return _sumprobe.default_configurations()
