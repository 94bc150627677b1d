"""Exact sums of Dask arrays: the bits of the whole array's exact sum for
every chunking and every fan-in, on threads and on worker processes that
receive the chunks' sums pickled."""

import pickle

import numpy as np
import pytest

import sumprobe

da = pytest.importorskip("dask.array", reason="Dask is not installed (python3-dask)")
import sumprobe.dask  # noqa: E402  (needs Dask)

# Values whose sum depends on its order: every running sum differs from the exact.
rng = np.random.default_rng(11)
VALUES = rng.standard_normal(20_000) * 10.0 ** rng.integers(-8, 9, 20_000)
VALUES[::1000] = 1e16
VALUES[500::1000] = -1e16

CHUNKINGS = [20_000, 7_000, 1_000, 333, 17, (5, 19_990, 5)]


@pytest.mark.parametrize("chunks", CHUNKINGS)
@pytest.mark.parametrize("split_every", [None, 2, 5])
def test_every_chunking_gives_the_exact_sum(chunks, split_every):
    x = da.from_array(VALUES, chunks=chunks)
    got = sumprobe.dask.fsum(x, split_every=split_every).compute(scheduler="threads")
    assert got == sumprobe.fsum(VALUES)
    assert isinstance(got, np.float64)


def test_the_sums_dask_gives_differ_where_this_does_not():
    # Why it is needed: Dask's own sum changes with the chunking.
    sums = {da.from_array(VALUES, chunks=c).sum().compute(scheduler="threads") for c in CHUNKINGS}
    assert len(sums) > 1


def test_two_dimensional_and_awkward_arrays():
    a = VALUES.reshape(100, 200)
    for chunks in [(10, 200), (100, 7), (33, 41)]:
        x = da.from_array(a, chunks=chunks)
        assert sumprobe.dask.fsum(x).compute(scheduler="threads") == sumprobe.fsum(a)
    specials = np.array([1.0, np.inf, 2.0, -np.inf, 3.0])
    got = sumprobe.dask.fsum(da.from_array(specials, chunks=2)).compute(scheduler="threads")
    assert np.isnan(got)
    empty = da.from_array(np.zeros(0), chunks=5)
    assert sumprobe.dask.fsum(empty).compute(scheduler="threads") == 0
    with pytest.raises(ValueError, match="split_every"):
        sumprobe.dask.fsum(da.from_array(VALUES, chunks=100), split_every=1)


def test_a_damaged_sum_is_refused_not_merged():
    s = sumprobe.ExactSum()
    s.add(VALUES)
    state = bytearray(pickle.dumps(s))
    at = bytes(state).index(b"sumprobe exact\n") + 30
    state[at] ^= 1
    with pytest.raises(ValueError, match="damaged"):
        pickle.loads(bytes(state))


@pytest.fixture(scope="module")
def cluster_client():
    distributed = pytest.importorskip("distributed",
                                      reason="distributed is not installed (python3-distributed)")
    # Workers that lose the scheduler go within seconds, even when this
    # process is killed.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0", death_timeout=10) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def test_on_two_worker_processes(cluster_client):
    pids = set(cluster_client.run(lambda: __import__("os").getpid()).values())
    assert len(pids) == 2
    for chunks in [20_000, 7_000, 1_000, 333, (5, 19_990, 5)]:
        for split_every in (2, 4):
            x = da.from_array(VALUES, chunks=chunks)
            got = cluster_client.compute(sumprobe.dask.fsum(x, split_every=split_every)).result()
            assert got == sumprobe.fsum(VALUES), (chunks, split_every)
