#!/usr/bin/env python3
"""Writes the seed corpora of gateway_fuzz.cpp into corpus/ and of
tarvomin_fuzz.cpp into tarvomin_corpus/ (see the input formats at the top of
those files). Each seed is one kind of call, so that a short run starts from
every path that matters."""
import os
import struct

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
    "objective-complex-result": call(box(), script=[("BOWL", 0), ("OTHER_NUMERIC", 2)]),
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


# tarvomin_fuzz.cpp: twelve inputs, then fun's script and the progress
# function's script.
LOGICAL, CELL, HANDLE, MISSING_HANDLE, TWO_HANDLES = 12, 14, 16, 17, 18
PAGES_2 = 19  # added to a basic kind: a third dimension of 2
EMPTY_0x0, TWO_BY_TWO = 0x47, 0x11
TINY = 10  # 1e-8
FUN_OPS = {name: i for i, name in enumerate(
    "BOWL NAN_COST PLUS_INF MINUS_INF PALETTE_COST OTHER_CLASS COMPLEX NON_SCALAR EMPTY "
    "NON_NUMERIC NO_RESULT ERROR UNDEFINED_CALL INTERRUPT NESTED_UNCAUGHT NESTED_CAUGHT "
    "RESEED INNER_SEARCH FLAT".split())}
PROGRESS_OPS = {name: i for i, name in enumerate(
    "GO_ON STOP NUMERIC EMPTY CHAR TWO_TRUES NOTHING ERROR INTERRUPT NESTED_UNCAUGHT "
    "NESTED_CAUGHT RESEED INNER_SEARCH UNDEFINED_CALL".split())}


def script(ops, steps, late):
    data = [len(steps)]
    for op, parameter in steps:
        data += [ops[op], parameter]
    return data + [late[0], ops[late[1]], late[2]]


def tarvomin_call(inputs, nlhs=5, fun=(), fun_late=(0, "BOWL", 0), progress=(),
                  progress_late=(0, "GO_ON", 0), count=0):
    data = [count, nlhs]
    for item in inputs:
        data += item
    data += script(FUN_OPS, fun, fun_late)
    data += script(PROGRESS_OPS, progress, progress_late)
    return bytes(data)


def logical(value):
    return array(LOGICAL, SCALAR, ONE if value else ZERO)


def raw(value):
    """Codes of any double: 255, then its eight bytes."""
    return [255, *struct.pack("<d", value)]


def scalar(code):
    return array(DOUBLE, SCALAR, *(code if isinstance(code, list) else [code]))


def tarvomin_box(refinement=small(5), subdomain=small(3), target=MINUS_INF, max_time=INF,
                 progress=False, each_cycle=False, display=False, resolution=MILLI):
    return [array(HANDLE, SCALAR), array(DOUBLE, ROW3, MINUS_ONE, MINUS_ONE, small(-0.5)),
            array(DOUBLE, ROW3, ONE, small(1.5), ONE),
            array(DOUBLE, COLUMN3, resolution, resolution, resolution), scalar(refinement),
            scalar(subdomain), scalar(small(2)), scalar(target), scalar(max_time),
            array(HANDLE, SCALAR) if progress else array(DOUBLE, EMPTY_0x0),
            logical(each_cycle), logical(display)]


def replaced(inputs, slot, item):
    inputs = list(inputs)
    inputs[slot] = item
    return inputs


EIGHT = (MINUS_ONE, small(-0.5), ZERO, MINUS_ONE, small(-2), MINUS_ONE, ZERO, small(-0.25))
TARVOMIN_SEEDS = {
    "results-bowl": tarvomin_call(tarvomin_box()),
    "results-each-cycle": tarvomin_call(tarvomin_box(progress=True, each_cycle=True)),
    "results-display": tarvomin_call(tarvomin_box(refinement=small(2), subdomain=small(14),
                                                  progress=True, display=True)),
    "results-display-each-cycle": tarvomin_call(
        tarvomin_box(refinement=small(1), subdomain=small(13), progress=True, each_cycle=True,
                     display=True), nlhs=4),
    "results-two-by-two-by-two": tarvomin_call(
        [array(HANDLE, SCALAR), array(DOUBLE + PAGES_2, TWO_BY_TWO, *EIGHT),
         array(DOUBLE + PAGES_2, TWO_BY_TWO, *(ONE,) * 8),
         array(DOUBLE + PAGES_2, TWO_BY_TWO, *(MILLI,) * 8),
         *tarvomin_box(progress=True, each_cycle=True)[4:]]),
    "results-target-reached": tarvomin_call(tarvomin_box(target=TEN, progress=True,
                                                         each_cycle=True), nlhs=5),
    "results-stop-request": tarvomin_call(tarvomin_box(subdomain=small(8), progress=True,
                                                       each_cycle=True),
                                          progress_late=(3, "STOP", 0)),
    "results-stop-at-target": tarvomin_call(tarvomin_box(target=TEN, subdomain=small(8),
                                                         progress=True, each_cycle=True),
                                            progress=[("STOP", 0)]),
    "results-time-limit": tarvomin_call(tarvomin_box(subdomain=small(8), max_time=TINY)),
    "results-restarts": tarvomin_call(tarvomin_box(subdomain=small(12), resolution=ONE,
                                                   progress=True, each_cycle=True)),
    "results-odd-costs": tarvomin_call(tarvomin_box(), fun=[
        ("NAN_COST", 0), ("BOWL", 0), ("PLUS_INF", 0), ("OTHER_CLASS", 1), ("PALETTE_COST", 7),
        ("NESTED_CAUGHT", 2), ("FLAT", 0), ("OTHER_CLASS", 2)]),
    "results-minus-inf-cost": tarvomin_call(tarvomin_box(), fun_late=(1, "MINUS_INF", 0)),
    "results-generator-disturbed": tarvomin_call(
        tarvomin_box(subdomain=small(6), resolution=small(0.5), progress=True, each_cycle=True),
        fun=[("RESEED", 3), ("BOWL", 0), ("INNER_SEARCH", 1)],
        progress=[("RESEED", 4), ("INNER_SEARCH", 2), ("NESTED_CAUGHT", 2)]),
    "results-progress-answers": tarvomin_call(
        tarvomin_box(subdomain=small(10), progress=True, each_cycle=True),
        progress=[("EMPTY", 0), ("CHAR", 0), ("TWO_TRUES", 0), ("NOTHING", 0), ("NUMERIC", 0),
                  ("NUMERIC", 4)]),
    "fun-complex": tarvomin_call(tarvomin_box(), fun_late=(1, "COMPLEX", 1)),
    "fun-non-scalar": tarvomin_call(tarvomin_box(), fun_late=(2, "NON_SCALAR", 0x45)),
    "fun-empty": tarvomin_call(tarvomin_box(), fun=[("BOWL", 0), ("EMPTY", 5)]),
    "fun-char": tarvomin_call(tarvomin_box(), fun=[("NON_NUMERIC", 0)]),
    "fun-no-result": tarvomin_call(tarvomin_box(), fun_late=(4, "NO_RESULT", 0)),
    "fun-error": tarvomin_call(tarvomin_box(progress=True, each_cycle=True),
                               fun_late=(5, "ERROR", 1)),
    "fun-undefined-call": tarvomin_call(tarvomin_box(), fun_late=(2, "UNDEFINED_CALL", 0)),
    "fun-interrupt": tarvomin_call(tarvomin_box(), fun_late=(3, "INTERRUPT", 0)),
    "fun-nested": tarvomin_call(tarvomin_box(), fun=[("BOWL", 0), ("NESTED_UNCAUGHT", 2)]),
    "fun-missing": tarvomin_call(replaced(tarvomin_box(), 0, array(MISSING_HANDLE, SCALAR))),
    "progress-error": tarvomin_call(tarvomin_box(progress=True, each_cycle=True),
                                    progress_late=(2, "ERROR", 1)),
    "progress-error-on-last": tarvomin_call(
        tarvomin_box(refinement=small(1), subdomain=raw(30), progress=True, display=True),
        progress=[("GO_ON", 0)], progress_late=(10, "ERROR", 0)),
    "progress-interrupt": tarvomin_call(tarvomin_box(progress=True, display=True),
                                        progress=[("INTERRUPT", 0)]),
    "progress-nested": tarvomin_call(tarvomin_box(progress=True, each_cycle=True),
                                     progress_late=(1, "NESTED_UNCAUGHT", 0)),
    "progress-undefined-call": tarvomin_call(tarvomin_box(progress=True, each_cycle=True),
                                             progress=[("UNDEFINED_CALL", 0)]),
    "progress-missing": tarvomin_call(replaced(tarvomin_box(each_cycle=True), 9,
                                               array(MISSING_HANDLE, SCALAR))),
    "rejected-eleven-inputs": tarvomin_call(tarvomin_box()[:11], count=224 + 11),
    "rejected-six-results": tarvomin_call(tarvomin_box(), nlhs=6),
    "rejected-fun-double": tarvomin_call(replaced(tarvomin_box(), 0, scalar(ONE))),
    "rejected-two-handles": tarvomin_call(replaced(tarvomin_box(), 0, array(TWO_HANDLES, SCALAR))),
    "rejected-empty-bounds": tarvomin_call(replaced(tarvomin_box(), 1, array(DOUBLE, EMPTY_0x0))),
    "rejected-too-few-upper": tarvomin_call(replaced(tarvomin_box(), 2,
                                                     array(DOUBLE, 0x01, ONE, ONE))),
    "rejected-upper-below-lower": tarvomin_call(
        replaced(tarvomin_box(), 2, array(DOUBLE, ROW3, ONE, small(-1.5), ONE))),
    "rejected-wide-range": tarvomin_call(
        replaced(tarvomin_box(), 2, array(DOUBLE, ROW3, ONE, ONE, REALMAX))),
    "rejected-zero-refinement": tarvomin_call(tarvomin_box(refinement=ZERO)),
    "rejected-fraction-subdomains": tarvomin_call(tarvomin_box(subdomain=small(2.5))),
    "rejected-nan-seed": tarvomin_call(replaced(tarvomin_box(), 6, scalar(NAN))),
    "rejected-char-target": tarvomin_call(replaced(tarvomin_box(), 7, array(CHAR, ROW3, 0, 0, 0))),
    "rejected-zero-time": tarvomin_call(tarvomin_box(max_time=ZERO)),
    "rejected-progress-char": tarvomin_call(replaced(tarvomin_box(), 9, array(CHAR, ROW3, 0, 0, 0))),
    "rejected-display-cell": tarvomin_call(replaced(tarvomin_box(), 11, array(CELL, SCALAR, 0))),
}

# The local form (first byte 200: twelve inputs; 211 + k: k inputs), its
# method byte % 5 picking bobyqa, sbplx, cobyla, newuoa or a fuzzed input.
BOBYQA, SBPLX, COBYLA, NEWUOA = 0, 1, 2, 3


def local_call(inputs, nlhs=5, fun=(), fun_late=(0, "BOWL", 0), count=200):
    data = [count, nlhs]
    for item in inputs:
        data += item
    return bytes(data + script(FUN_OPS, fun, fun_late))


def local_inputs(method=BOBYQA, start=(ZERO, small(0.5), ZERO), upper=(ONE, small(1.5), ONE),
                 evaluations=small(12), target=MINUS_INF, max_time=INF, step=small(0.25)):
    return [array(HANDLE, SCALAR), array(DOUBLE, ROW3, MINUS_ONE, MINUS_ONE, small(-0.5)),
            array(DOUBLE, ROW3, *upper), array(DOUBLE, ROW3, *start), scalar(small(3)),
            [method], array(DOUBLE, ROW3, step, step, step), scalar(evaluations),
            array(DOUBLE, COLUMN3, TINY, TINY, TINY), scalar(target), scalar(max_time)]


def local_replaced(inputs, slot, item):
    # slot: the input's number (1-based) in the local form.
    inputs = list(inputs)
    inputs[slot - 2] = item
    return inputs


TARVOMIN_SEEDS.update({
    "local-query": local_call([], nlhs=1, count=212),
    "local-bobyqa": local_call(local_inputs()),
    "local-sbplx": local_call(local_inputs(method=SBPLX)),
    "local-cobyla": local_call(local_inputs(method=COBYLA)),
    "local-one-free": local_call(local_inputs(start=(ONE, small(0.5), small(-0.5)),
                                              upper=(ONE, small(1.5), small(-0.5)))),
    "local-odd-costs": local_call(local_inputs(), fun=[
        ("NAN_COST", 0), ("BOWL", 0), ("PLUS_INF", 0), ("MINUS_INF", 0), ("OTHER_CLASS", 1),
        ("RESEED", 2), ("INNER_SEARCH", 1), ("FLAT", 0)]),
    "local-target": local_call(local_inputs(target=TEN)),
    "local-time-limit": local_call(local_inputs(max_time=TINY, evaluations=small(14))),
    "local-error": local_call(local_inputs(), fun_late=(2, "ERROR", 0)),
    "local-interrupt": local_call(local_inputs(method=SBPLX), fun_late=(1, "INTERRUPT", 0)),
    "local-bad-result": local_call(local_inputs(method=COBYLA), fun=[("BOWL", 0), ("COMPLEX", 0)]),
    "local-no-result": local_call(local_inputs(), fun_late=(1, "NO_RESULT", 0)),
    "local-nested": local_call(local_inputs(), fun=[("BOWL", 0), ("NESTED_UNCAUGHT", 2)]),
    "local-missing-fun": local_call(local_replaced(local_inputs(), 2, array(MISSING_HANDLE, SCALAR))),
    "rejected-local-method": local_call(local_inputs(method=NEWUOA)),
    "rejected-local-start-outside": local_call(local_inputs(start=(TEN, ZERO, ZERO))),
    "rejected-local-zero-step": local_call(local_inputs(step=ZERO)),
    "rejected-local-zero-evaluations": local_call(local_inputs(evaluations=ZERO)),
    "rejected-local-five-inputs": local_call(local_inputs()[:4], count=216),
    "rejected-local-six-results": local_call(local_inputs(), nlhs=6),
})

# The starts-in-step form (first byte 190): twelve inputs with a row of
# seeds, then its fun's script, one operation per call.
ROWS_OPS = {name: i for i, name in enumerate(
    "COLUMN ROW WRONG_COUNT MATRIX COMPLEX EMPTY NON_NUMERIC NO_RESULT ERROR INTERRUPT RESEED "
    "INNER_SEARCH NESTED_CAUGHT".split())}


def step_call(inputs, nlhs=5, fun=(), fun_late=(0, "COLUMN", 0), count=190):
    data = [count, nlhs]
    for item in inputs:
        data += item
    return bytes(data + script(ROWS_OPS, fun, fun_late))


def step_box(seeds=(small(2), small(3), small(4)), evaluations=INF, **settings):
    # The thirteenth input, the evaluation limit, after the twelve.
    shape = {1: SCALAR, 3: ROW3}[len(seeds)]
    return replaced(tarvomin_box(**settings), 6, array(DOUBLE, shape, *seeds)) + [
        scalar(evaluations)]


TARVOMIN_SEEDS.update({
    "step-three-starts": step_call(step_box()),
    "step-one-start": step_call(step_box(seeds=(small(5),))),
    "step-target": step_call(step_box(target=TEN, subdomain=small(6))),
    "step-restarts": step_call(step_box(subdomain=small(12), resolution=ONE)),
    "step-rows-and-disturbances": step_call(step_box(), fun=[
        ("ROW", 0), ("RESEED", 3), ("INNER_SEARCH", 1), ("NESTED_CAUGHT", 0)]),
    "step-time-limit": step_call(step_box(subdomain=small(8), max_time=TINY)),
    "step-evaluation-limit": step_call(step_box(evaluations=small(13), subdomain=small(4))),
    "step-wrong-count": step_call(step_box(), fun_late=(2, "WRONG_COUNT", 1)),
    "step-matrix": step_call(step_box(), fun=[("MATRIX", 0)]),
    "step-complex": step_call(step_box(), fun_late=(1, "COMPLEX", 0)),
    "step-empty": step_call(step_box(), fun=[("COLUMN", 0), ("EMPTY", 1)]),
    "step-char": step_call(step_box(), fun=[("NON_NUMERIC", 0)]),
    "step-no-result": step_call(step_box(), fun_late=(3, "NO_RESULT", 0)),
    "step-error": step_call(step_box(), fun_late=(2, "ERROR", 0)),
    "step-interrupt": step_call(step_box(), fun_late=(1, "INTERRUPT", 0)),
    "step-missing-fun": step_call(replaced(step_box(), 0, array(MISSING_HANDLE, SCALAR))),
    "rejected-step-fraction-seed": step_call(step_box(seeds=(small(2), small(2.5), small(4)))),
    "rejected-step-empty-seeds": step_call(replaced(tarvomin_box(), 6, array(DOUBLE, EMPTY_0x0))),
})

here = os.path.dirname(os.path.abspath(__file__))
for folder_name, seeds in (("corpus", SEEDS), ("tarvomin_corpus", TARVOMIN_SEEDS)):
    folder = os.path.join(here, folder_name)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as seed:
            seed.write(data)
