#!/usr/bin/env python3
"""Writes the seed corpus of gateway_fuzz.cpp into corpus/ (see the input
format at the top of that file). Each seed is one kind of call, so that a
short run starts from every path that matters."""
import os

# Value codes: palette indices of gateway_fuzz.cpp, or small values.
ZERO, ONE, MINUS_ONE, TEN, MILLI = 0, 2, 3, 7, 9
NAN, INF, MINUS_INF, REALMAX, DENORM_MIN = 11, 12, 13, 16, 20


def small(value):
    """Code of a value in steps of 1/8 around 0."""
    code = 140 + int(value * 8)
    assert 32 <= code < 255
    return code


DOUBLE, SINGLE, CHAR = 0, 10, 13
SCALAR, ROW3, COLUMN3, TWO_BY_THREE, EMPTY_0x3 = 0x00, 0x02, 0x20, 0x12, 0x42
OPS = {name: i for i, name in enumerate(
    "BOWL NAN_COST PLUS_INF MINUS_INF PALETTE_COST VECTOR OTHER_NUMERIC EMPTY_NUMERIC "
    "NON_NUMERIC NO_RESULT ERROR MISSING_FUNCTION INTERRUPT NESTED_UNCAUGHT NESTED_CAUGHT "
    "FLAT".split())}


def array(kind, shape, *values):
    return [kind, shape, *values]


def call(inputs, nlhs=3, script=(), late=(0, "BOWL", 0)):
    data = [len(inputs), nlhs]
    for item in inputs:
        data += item
    data.append(len(script))
    for op, parameter in script:
        data += [OPS[op], parameter]
    data += [late[0], OPS[late[1]], late[2]]
    return bytes(data)


def box(lower=(MINUS_ONE,) * 3, upper=(ONE,) * 3, refinement=small(5), subdomain=small(3),
        seed=small(2), target=MINUS_INF):
    return [array(DOUBLE, ROW3, *lower), array(DOUBLE, ROW3, *upper),
            array(DOUBLE, ROW3, MILLI, MILLI, MILLI), array(DOUBLE, SCALAR, refinement),
            array(DOUBLE, SCALAR, subdomain), array(DOUBLE, SCALAR, seed),
            array(DOUBLE, SCALAR, target)]


SEEDS = {
    "results-bowl": call(box()),
    "results-two-by-three": call([array(DOUBLE, TWO_BY_THREE, MINUS_ONE, small(-2), 9, 9, 9, 9),
                                  *box()[1:]]),
    "results-target-reached": call(box(target=TEN), nlhs=2),
    "results-no-cycles": call(box(refinement=ZERO), nlhs=1),
    "results-odd-costs": call(box(), script=[("NAN_COST", 0), ("BOWL", 0), ("PLUS_INF", 0),
                                             ("VECTOR", 5), ("OTHER_NUMERIC", 1),
                                             ("MINUS_INF", 0), ("NESTED_CAUGHT", 0),
                                             ("FLAT", 0)]),
    "objective-error-late": call(box(), late=(3, "ERROR", 0)),
    "objective-missing": call(box(), script=[("MISSING_FUNCTION", 0)]),
    "objective-empty-result": call(box(), late=(1, "EMPTY_NUMERIC", 1)),
    "objective-char-result": call(box(), script=[("BOWL", 0), ("NON_NUMERIC", 0)]),
    "objective-no-result": call(box(), script=[("NO_RESULT", 0)]),
    "objective-interrupt": call(box(), late=(2, "INTERRUPT", 0)),
    "objective-nested": call(box(), script=[("NESTED_UNCAUGHT", 0)]),
    "rejected-six-inputs": call(box()[:6]),
    "rejected-single-bounds": call([array(SINGLE, ROW3, ZERO, ZERO, ZERO), *box()[1:]]),
    "rejected-empty-bounds": call([array(DOUBLE, EMPTY_0x3), *box()[1:]]),
    "rejected-nan-seed": call(box(seed=NAN)),
    "rejected-char-target": call([*box()[:6], array(CHAR, ROW3, 0, 0, 0)]),
    "rejected-wide-range": call(box(lower=(ZERO,) * 3, upper=(REALMAX,) * 3,
                                    refinement=small(10), subdomain=small(8))),
    # No refinement cycles and no end of subdomain cycles: once hours of
    # empty cycles that objective1 never saw, so Ctrl-C could not stop them.
    "results-no-refinement-endless-cycles": call(box(refinement=ZERO, subdomain=INF)),
    "results-subnormal-bounds": call(box(lower=(ZERO,) * 3, upper=(DENORM_MIN,) * 3)),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as seed:
        seed.write(data)
