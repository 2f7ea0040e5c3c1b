// The one include of the host's extension interface. The Octave and MATLAB
// builds find the host's own mex.h; the unit-test build finds the stand-in
// host's.
#ifndef TARVOMEX_GATEWAY_HOST_API_H
#define TARVOMEX_GATEWAY_HOST_API_H

#include "mex.h"

#endif
