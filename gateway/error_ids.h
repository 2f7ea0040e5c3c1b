// Every error the gateway reports, with its identifier. Messages are bare
// sentences: the hosts put the function's name in front themselves.
#ifndef TARVOMEX_GATEWAY_ERROR_IDS_H
#define TARVOMEX_GATEWAY_ERROR_IDS_H

namespace error_id {
constexpr const char* INPUT_COUNT = "tarvomex:inputCount";
constexpr const char* OUTPUT_COUNT = "tarvomex:outputCount";
constexpr const char* NESTED_CALL = "tarvomex:nestedCall";
constexpr const char* NOT_REAL_DOUBLE = "tarvomex:notRealDouble";
constexpr const char* EMPTY_BOUNDS = "tarvomex:emptyBounds";
constexpr const char* TOO_MANY_VARIABLES = "tarvomex:tooManyVariables";
constexpr const char* TOO_FEW_VALUES = "tarvomex:tooFewValues";
constexpr const char* NON_FINITE_BOUND = "tarvomex:nonFiniteBound";
constexpr const char* RANGE_OVERFLOW = "tarvomex:rangeOverflow";
constexpr const char* NOT_SCALAR = "tarvomex:notScalar";
constexpr const char* NAN_SCALAR = "tarvomex:nanScalar";
constexpr const char* SEED_RANGE = "tarvomex:seedRange";
constexpr const char* OBJECTIVE_FAILED = "tarvomex:objectiveFailed";
constexpr const char* OBJECTIVE_NO_RESULT = "tarvomex:objectiveNoResult";
constexpr const char* BAD_OBJECTIVE_RESULT = "tarvomex:badObjectiveResult";
}  // namespace error_id

// tarvomin's errors that its MEX raises; the option checks are in tarvomin.m.
namespace tarvomin_error_id {
constexpr const char* PRIVATE_INPUTS = "tarvomin:privateInputs";
constexpr const char* NESTED_CALL = "tarvomin:nestedCall";
constexpr const char* OBJECTIVE_FAILED = "tarvomin:objectiveFailed";
constexpr const char* OBJECTIVE_NO_RESULT = "tarvomin:objectiveNoResult";
constexpr const char* BAD_OBJECTIVE_RESULT = "tarvomin:badObjectiveResult";
constexpr const char* OUTPUT_FCN_FAILED = "tarvomin:outputFcnFailed";
// A checkpoint's search state that this engine cannot go on from, a
// checkpoint file that cannot be put in place, and one that another process
// holds.
constexpr const char* BAD_CHECKPOINT = "tarvomin:badCheckpoint";
constexpr const char* CHECKPOINT_UNWRITABLE = "tarvomin:checkpointUnwritable";
constexpr const char* CHECKPOINT_IN_USE = "tarvomin:checkpointInUse";
// A local finish of NLopt asked of a build without NLopt.
constexpr const char* HYBRID_UNAVAILABLE = "tarvomin:hybridUnavailable";
constexpr const char* NLOPT_MISSING =
    "this build of tarvomin has no NLopt, which the local methods bobyqa, sbplx and cobyla "
    "need: install NLopt (Debian and Ubuntu: libnlopt-dev) and build tarvomin again; see "
    "docs/building.md";
}  // namespace tarvomin_error_id

#endif
