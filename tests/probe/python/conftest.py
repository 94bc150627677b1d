"""What the module's tests share: the command line built beside it, and
values that are hard to sum."""

import json
import os
import subprocess

import numpy as np
import pytest

try:
    from hypothesis import settings
    # The same examples on every CI run; a failing one is printed to be kept.
    settings.register_profile("sumprobe", deadline=None, database=None,
                              derandomize=os.environ.get("CI") == "true")
    settings.load_profile("sumprobe")
except ImportError:
    pass

# sumorder's values: exact sum 137, lost whole by a float64 running sum.
SUMORDER_VALUES = np.array([1e20, 17, -10, 130, -1e20])

# Signed zeros, subnormals, values that cancel, and the largest finite.
AWKWARD = np.array([0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1e308, -1e308,
                    1.7976931348623157e308, -1.7976931348623157e308, 1.0, 1e-16, -1.0,
                    0.1, 0.2, 0.3, 3.0, 1e16])


@pytest.fixture(scope="session")
def program():
    """Runs the command line sumprobe on values and returns its JSON."""
    path = os.environ.get("SUMPROBE_PROGRAM")
    if not path:
        pytest.skip("SUMPROBE_PROGRAM is not set: the command line is not built here")

    def run(values, *options):
        text = "\n".join(float(v).hex() for v in values) + "\n"
        out = subprocess.run([path, "--json", *options], input=text, capture_output=True,
                             text=True, check=True)
        return json.loads(out.stdout)
    return run
