"""Exact sums of Dask arrays: the same bits however the array is chunked,
however the chunks' sums are combined and on however many workers.

Each chunk is summed into an ExactSum where it lies; the sums, pickled as
sumprobe's checked state, travel to be merged in a tree and are rounded
once at the end. A sum of any chunking is the correctly rounded sum of
the whole array, sumprobe.fsum(x.compute()).

    >>> import dask.array as da, sumprobe.dask
    >>> x = da.random.random(10**8, chunks=10**6)
    >>> sumprobe.dask.fsum(x).compute()
"""

import dask
import dask.array as da
import numpy as np

from . import ExactSum

__all__ = ["fsum"]


def _chunk_sum(block):
    s = ExactSum()
    s.add(block)
    return s


def _merged(sums):
    # In the chunks' order, so that the first NaN is the array's first.
    total = ExactSum()
    for s in sums:
        total.merge(s)
    return total


def fsum(x, split_every=None):
    """The correctly rounded sum of every value of the dask array x, as a
    lazy dask object: compute() gives a numpy.float64. split_every is how
    many chunks' sums each merge takes (Dask's default where None)."""
    if not isinstance(x, da.Array):
        x = da.asarray(x)
    if x.dtype.kind not in "fiub":
        raise TypeError(f"x: cannot sum an array of dtype {x.dtype}")
    fan_in = split_every or dask.config.get("split_every", None) or 8
    if not isinstance(fan_in, int) or fan_in < 2:
        raise ValueError(f"split_every: an int of at least 2, not {split_every!r}")
    # C order of the chunks, as x.ravel() and the values within them.
    sums = [dask.delayed(_chunk_sum)(b) for b in x.to_delayed().ravel()]
    while len(sums) > 1:
        sums = [dask.delayed(_merged)(sums[i:i + fan_in]) for i in range(0, len(sums), fan_in)]
    if not sums:
        sums = [dask.delayed(ExactSum)()]
    return dask.delayed(lambda s: np.float64(s.value()))(sums[0])
