// log and exp from + - * / and sqrt, with the exponent taken apart and put
// back by bit manipulation: the C library's log and exp differ between
// platforms in the last bit, and one bit is enough to change a run.
//
// exp: x = k ln2 + r with |r| <= ln2 / 2 (ln2 split in two parts so that
// k * ln2_hi is exact), exp(r) by its Taylor series to r^13 (the remainder is
// below 5e-18), then multiplied by 2^k.
// log: x = m 2^e with m in [sqrt(1/2), sqrt(2)), log m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^23.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cmaes.h"

namespace {

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrt2 = 1.41421356237309504880;
// exp overflows above the first and is zero below the second.
constexpr double kExpOverflow = 7.09782712893383973096e+02;
constexpr double kExpUnderflow = -7.45133219101941108420e+02;

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// 2^k for a normal exponent, -1022 <= k <= 1023.
double power_of_two(int k) { return from_bits(static_cast<uint64_t>(k + 1023) << 52); }

// y 2^k, with at most one rounding (into the subnormals).
double scale_by_power_of_two(double y, int k) {
    if (k > 1023) return y * power_of_two(1023) * power_of_two(k - 1023);
    if (k < -1022) return y * power_of_two(k + 1000) * power_of_two(-1000);
    return y * power_of_two(k);
}

// exp(r) for |r| <= ln2 / 2.
double exp_reduced(double r) {
    double sum = 1.0 / 6227020800.0;  // 1/13!
    const double inverse_factorials[] = {1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
                                         1.0 / 362880.0,    1.0 / 40320.0,    1.0 / 5040.0,
                                         1.0 / 720.0,       1.0 / 120.0,      1.0 / 24.0,
                                         1.0 / 6.0,         1.0 / 2.0};
    for (double c : inverse_factorials) sum = sum * r + c;
    // 1 + r + r^2 (1/2 + r/6 + ...): the small part is added to 1 last.
    return 1.0 + (r + r * r * sum);
}

// log(m) for sqrt(1/2) <= m < sqrt(2).
double log_reduced(double m) {
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 1.0 / 23.0;
    for (int k = 21; k >= 3; k -= 2) sum = sum * s2 + 1.0 / k;
    // 2s + 2s s2 (1/3 + s2/5 + ...)
    const double two_s = 2.0 * s;
    return two_s + two_s * s2 * sum;
}

}  // namespace

double portable_exp(double x) {
    if (x != x) return x;
    if (x > kExpOverflow) return std::numeric_limits<double>::infinity();
    if (x < kExpUnderflow) return 0.0;
    // Round to nearest by floor: both are exact on every platform.
    const double k = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    return scale_by_power_of_two(exp_reduced(r), static_cast<int>(k));
}

double portable_log(double x) {
    if (x != x) return x;
    if (x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;
    int exponent = 0;
    if (x < std::numeric_limits<double>::min()) {  // subnormal: make it normal first
        x *= power_of_two(54);
        exponent = -54;
    }
    const uint64_t b = bits_of(x);
    exponent += static_cast<int>((b >> 52) & 0x7ff) - 1023;
    double m = from_bits((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // [1, 2)
    if (m >= kSqrt2) {
        m *= 0.5;
        exponent += 1;
    }
    const double e = exponent;
    return e * kLn2Hi + (e * kLn2Lo + log_reduced(m));
}
