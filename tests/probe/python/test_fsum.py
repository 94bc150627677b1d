"""sumprobe.fsum and ExactSum against exact rational arithmetic
(fractions.Fraction) and math.fsum, over shapes, strides, axes and dtypes."""

import math
import pickle
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st
from hypothesis.extra import numpy as hnp

import sumprobe
from conftest import AWKWARD, SUMORDER_VALUES


def exact(values):
    """The real sum of finite values, rounded once (Fraction's float is
    correctly rounded), with an addition's infinities and NaNs."""
    values = [float(v) for v in values]
    if any(math.isnan(v) for v in values) or (math.inf in values and -math.inf in values):
        return math.nan
    if math.inf in values or -math.inf in values:
        return math.inf if math.inf in values else -math.inf
    total = sum((Fraction(v) for v in values), Fraction(0))
    try:
        rounded = float(total)
    except OverflowError:
        return math.inf if total > 0 else -math.inf
    if rounded == 0 and values and all(v == 0 and math.copysign(1, v) < 0 for v in values):
        return -0.0
    return rounded


def same(a, b):
    """Bit for bit, a NaN as any NaN."""
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


doubles = st.one_of(st.floats(allow_nan=True, allow_infinity=True),
                    st.sampled_from([0.0, -0.0, 5e-324, -5e-324, 1e308, -1e308, 1.0, 1e16]))


@settings(max_examples=300, deadline=None)
@given(hnp.arrays(np.float64, hnp.array_shapes(max_dims=3, max_side=6), elements=doubles),
       st.data())
def test_the_real_sum_rounded_once_whatever_the_layout(a, data):
    # A view of another layout: reversed, strided, transposed, Fortran.
    layout = data.draw(st.sampled_from(["as is", "reversed", "strided", "transposed", "fortran"]))
    if layout == "reversed":
        a = a[::-1]
    elif layout == "strided":
        a = np.repeat(a, 2, axis=0)[::2]
    elif layout == "transposed":
        a = a.T
    elif layout == "fortran":
        a = np.asfortranarray(a)
    got = float(sumprobe.fsum(a))
    assert same(got, exact(a.ravel().tolist()))
    if all(map(math.isfinite, a.ravel().tolist())):
        try:
            assert same(got, math.fsum(a.ravel().tolist())) or got == 0
        except OverflowError:
            pass  # math.fsum gives up where a partial sum leaves the range


@pytest.mark.parametrize("shape, axis", [
    ((4, 5), 0), ((4, 5), 1), ((4, 5), -1), ((2, 3, 4), (0, 2)), ((2, 3, 4), (2, 0)),
    ((2, 3, 4), None), ((3, 0), 1), ((0, 3), 1), ((5,), 0), ((), None)])
@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int64, np.int8, np.uint16, bool])
def test_axes_as_numpy_sum_takes_them(shape, axis, dtype):
    rng = np.random.default_rng(7)
    a = (rng.standard_normal(shape) * 1e6).astype(dtype)
    got = sumprobe.fsum(a, axis=axis)
    want_shape = np.sum(a, axis=axis).shape
    assert np.shape(got) == want_shape
    assert np.asarray(got).dtype == np.float64
    axes = list(range(a.ndim)) if axis is None else [d % a.ndim for d in np.atleast_1d(axis)]
    kept = [d for d in range(a.ndim) if d not in axes]
    lines = np.transpose(a, kept + axes).reshape(
        math.prod(want_shape), math.prod(a.shape[d] for d in axes))
    want = np.array([exact(line.tolist()) for line in lines])
    assert np.array_equal(np.ravel(got), want)


def test_reads_what_numpy_and_pandas_hold():
    big_endian = SUMORDER_VALUES.astype(">f8")
    assert sumprobe.fsum(big_endian) == 137
    assert sumprobe.fsum(SUMORDER_VALUES.tolist()) == 137
    pandas = pytest.importorskip("pandas")
    assert sumprobe.fsum(pandas.Series(SUMORDER_VALUES)) == 137
    assert sumprobe.fsum(pandas.DataFrame({"x": SUMORDER_VALUES})["x"]) == 137
    assert sumprobe.fsum([2**53, 1, 1]) == 2**53 + 2  # the integers, not their float64s one by one


@pytest.mark.parametrize("a, axis, error, words", [
    (np.array(["1"]), None, TypeError, "a: cannot sum an array of dtype <U1"),
    (np.array([1 + 2j]), None, TypeError, "dtype complex128"),
    (np.array([1.0], dtype=np.float16), None, TypeError, "dtype float16"),
    (np.array([object()]), None, TypeError, "dtype object"),
    (np.array([2**53 + 1]), None, ValueError, "the integer 9007199254740993 has no exact binary64"),
    (np.array([2**64 - 1], dtype=np.uint64), None, ValueError, "has no exact binary64"),
    (np.ones((2, 2)), 2, np.AxisError, "axis 2 is out of bounds"),
    (np.ones((2, 2)), (0, 0), ValueError, "repeated axis"),
    (np.ones((2, 2)), "0", TypeError, "axis"),
])
def test_refuses_what_it_cannot_sum_naming_the_argument(a, axis, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(").replace("+", r"\+")):
        sumprobe.fsum(a, axis=axis)


@settings(max_examples=100, deadline=None)
@given(hnp.arrays(np.float64, st.integers(0, 40), elements=doubles), st.lists(st.integers(0, 40)))
def test_exact_sums_of_chunks_merge_into_the_whole(values, cuts):
    cuts = sorted({c for c in cuts if c <= len(values)} | {0, len(values)})
    total = sumprobe.ExactSum()
    for start, end in zip(cuts, cuts[1:]):
        part = sumprobe.ExactSum()
        part.add(values[start:end])
        total.merge(pickle.loads(pickle.dumps(part)))  # as between processes
    assert same(float(total), float(sumprobe.fsum(values)))
    if len(values) and np.isnan(values).any():
        # The first NaN, quieted, as an addition passes it on.
        first = values[np.isnan(values)][0]
        assert int(np.float64(total.value()).view(np.uint64)) == int(first.view(np.uint64)) | (1 << 51)


def test_a_state_from_elsewhere_is_refused_never_merged():
    s = sumprobe.ExactSum()
    s.add(SUMORDER_VALUES)
    state = bytes(s)
    assert sumprobe.ExactSum.from_bytes(state).value() == 137
    other_version = state[:15] + (sumprobe.STATE_VERSION + 1).to_bytes(2, "little") + state[17:]
    damaged = state[:40] + bytes([state[40] ^ 1]) + state[41:]
    # A well-formed state of a sum of magnitudes: read, but never merged into one of values.
    flags = state[:17] + bytes([state[17] | 1]) + state[18:-8]
    fnv = 0xCBF29CE484222325
    for byte in flags:
        fnv = ((fnv ^ byte) * 0x100000001B3) % 2**64
    magnitudes = sumprobe.ExactSum.from_bytes(flags + fnv.to_bytes(8, "little"))
    with pytest.raises(ValueError, match="other: a sum of magnitudes and a sum of values"):
        s.merge(magnitudes)
    for bad, words in [(other_version, "of form 2, and this sumprobe reads form 1"),
                       (damaged, "is a damaged saved exact sum"),
                       (state[:-1], "is a damaged saved exact sum"),
                       (b"137", "is not a saved exact sum")]:
        with pytest.raises(ValueError, match="state: .*" + words):
            sumprobe.ExactSum.from_bytes(bad)


def test_awkward_values_and_the_gil():
    assert same(float(sumprobe.fsum(AWKWARD)), exact(AWKWARD.tolist()))
    # Summing threads run at once: the module gives the GIL back while it sums.
    from concurrent.futures import ThreadPoolExecutor
    big = np.random.default_rng(1).standard_normal(2_000_000)
    with ThreadPoolExecutor(4) as pool:
        sums = list(pool.map(sumprobe.fsum, [big] * 8))
    assert len(set(sums)) == 1


def test_the_nan_returned_is_the_first_in_c_order_whatever_the_layout():
    # Read in memory order for speed, the sum keeps the NaN a C-order loop meets first.
    first, second = (np.array([0x7FF0000000000000 | k], dtype=np.uint64).view(np.float64)[0]
                     for k in (1, 2))
    a = np.zeros((2, 2))
    a[0, 1], a[1, 0] = first, second
    quieted = int(np.array([first]).view(np.uint64)[0]) | (1 << 51)
    for layout in (a, np.asfortranarray(a), a[::-1, ::-1][::-1, ::-1]):
        assert int(np.array([sumprobe.fsum(layout)]).view(np.uint64)[0]) == quieted
        s = sumprobe.ExactSum()
        s.add(layout)
        assert int(np.array([s.value()]).view(np.uint64)[0]) == quieted
    rows = sumprobe.fsum(np.asfortranarray(a), axis=1)
    assert int(rows.view(np.uint64)[0]) == quieted
