// The 24 noiseless test functions and our instance generator; see
// noiseless.h. Built with -ffp-contract=off and without fast-math, like the
// engine, so that the MEX and the shared library give the same bits.
#include "noiseless.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Turns three numbers (function, instance, dimension) into a repeatable minimisation problem and
// measures points against it. One seeded generator feeds make_problem, which stores the optimum,
// signs, scales and matrices that the matching case of raw_value reads, so the two switches must
// change together. raw_value gives the height above the optimum, value_at adds fopt back, and
// noiseless_evaluate also counts the call and records improvements. All the exported functions
// share the one global run, so noiseless_select has to succeed first, and each success discards
// the previous problem and its record.
const double pi = 3.14159265358979323846;

// A seeded generator of our own (splitmix64): the same instance on every
// machine and in every language that loads this file.
struct Generator {
  std::uint64_t state;
};

// Advances the state by a fixed step, then mixes a copy of it, with arithmetic wrapping modulo
// 2^64. Every call moves the stream, so adding, removing or reordering a draw changes all the
// numbers after it, and with them the instances.
std::uint64_t next_bits(Generator& g) {
  std::uint64_t z = (g.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in (0, 1].
double uniform(Generator& g) { return (static_cast<double>(next_bits(g) >> 11) + 1.0) * 0x1p-53; }

// Because the underlying draw lies in (0, 1], high can be reached: a draw of 0.25 with limits -4
// and 4 gives -2.
double uniform(Generator& g, double low, double high) { return low + (high - low) * uniform(g); }

// Box-Muller, keeping only the cosine half. The logarithm stays finite because uniform never
// returns 0, and the two draws sit in separate statements so that their order is fixed.
double gaussian(Generator& g) {
  const double radius = std::sqrt(-2.0 * std::log(uniform(g)));
  return radius * std::cos(2.0 * pi * uniform(g));
}

using Matrix = std::vector<double>;  // D x D, row after row

// A random orthogonal matrix: Gram-Schmidt on rows of Gaussian numbers.
Matrix random_rotation(Generator& g, int d) {
  Matrix m(d * d);
  for (double& v : m) v = gaussian(g);
  for (int i = 0; i < d; ++i) {
    for (int k = 0; k < i; ++k) {
      // The dot product uses row i as already reduced by the earlier rows, not the original row.
      // Rows before i have unit length by now, so no division by their norm is needed.
      double dot = 0.0;
      for (int j = 0; j < d; ++j) dot += m[i * d + j] * m[k * d + j];
      for (int j = 0; j < d; ++j) m[i * d + j] -= dot * m[k * d + j];
    }
    double norm = 0.0;
    for (int j = 0; j < d; ++j) norm += m[i * d + j] * m[i * d + j];
    norm = std::sqrt(norm);
    for (int j = 0; j < d; ++j) m[i * d + j] /= norm;
  }
  return m;
}

// Row-major product into a fresh matrix. The sums run in a fixed order, which matters because
// another order could round differently and change the instance's bits.
Matrix product(const Matrix& a, const Matrix& b, int d) {
  Matrix c(d * d, 0.0);
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j) {
      double sum = 0.0;
      for (int k = 0; k < d; ++k) sum += a[i * d + k] * b[k * d + j];
      c[i * d + j] = sum;
    }
  return c;
}

// diag(alpha^(0.5 (i - 1) / (D - 1))) times m.
Matrix scale_rows(const Matrix& m, double alpha, int d) {
  Matrix c = m;
  for (int i = 0; i < d; ++i) {
    // The exponent runs from 0 in the first row to 0.5 in the last: alpha = 100 with d = 3 gives
    // factors 1, about 3.16 and 10. It needs d of at least 2, which noiseless_select ensures.
    const double factor = std::pow(alpha, 0.5 * i / (d - 1));
    for (int j = 0; j < d; ++j) c[i * d + j] *= factor;
  }
  return c;
}

// Takes the dimension from x, so m must hold x.size() squared values.
std::vector<double> multiply(const Matrix& m, const std::vector<double>& x) {
  const int d = static_cast<int>(x.size());
  std::vector<double> y(d);
  for (int i = 0; i < d; ++i) {
    double sum = 0.0;
    for (int j = 0; j < d; ++j) sum += m[i * d + j] * x[j];
    y[i] = sum;
  }
  return y;
}

// The oscillating transformation, element by element.
double oscillate(double x) {
  // Zero needs its own branch: its logarithm is minus infinity, and the sines below would turn
  // that into NaN.
  if (x == 0.0) return 0.0;
  const double h = std::log(std::fabs(x));
  // Different frequencies on the two sides make the distortion asymmetric, while the sign of x and
  // the points 0, 1 and -1 are kept.
  const double c1 = x > 0 ? 10.0 : 5.5;
  const double c2 = x > 0 ? 7.9 : 3.1;
  const double magnitude = std::exp(h + 0.049 * (std::sin(c1 * h) + std::sin(c2 * h)));
  return x > 0 ? magnitude : -magnitude;
}

void oscillate(std::vector<double>& x) {
  for (double& v : x) v = oscillate(v);
}

// The asymmetric transformation with strength beta.
void make_asymmetric(std::vector<double>& x, double beta) {
  const int d = static_cast<int>(x.size());
  // Only positive entries change, which also keeps the square root real. The first coordinate
  // keeps exponent 1; with beta = 0.5, d = 3 and i = 2, an entry of 4 gets exponent 1 + 0.5 * 2 =
  // 2 and becomes 16.
  for (int i = 0; i < d; ++i)
    if (x[i] > 0) x[i] = std::pow(x[i], 1.0 + beta * i / (d - 1) * std::sqrt(x[i]));
}

// The penalty for leaving [-5, 5]^D.
double penalty(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) {
    // The distance outside the box, squared below: 6 adds 1, -7 adds 4, and a point on the
    // boundary adds nothing.
    const double out = std::fabs(v) - 5.0;
    if (out > 0) sum += out * out;
  }
  return sum;
}

// Zero at the origin, where each cosine is 1 and cancels the size. At other whole-number points
// only the squares remain, so (1, 0) gives 1.
double rastrigin_sum(const std::vector<double>& z) {
  double cosines = 0.0, squares = 0.0;
  for (double v : z) {
    cosines += std::cos(2.0 * pi * v);
    squares += v * v;
  }
  return 10.0 * (z.size() - cosines) + squares;
}

std::vector<double> minus(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> z(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) z[i] = x[i] - y[i];
  return z;
}

// Averages over the d - 1 neighbouring pairs and squares the mean, so z needs at least two
// entries.
double schaffer(const std::vector<double>& z) {
  const int d = static_cast<int>(z.size());
  double sum = 0.0;
  for (int i = 0; i + 1 < d; ++i) {
    const double s = std::sqrt(z[i] * z[i] + z[i + 1] * z[i + 1]);
    const double sine = std::sin(50.0 * std::pow(s, 0.2));
    sum += std::sqrt(s) + std::sqrt(s) * sine * sine;
  }
  const double mean = sum / (d - 1);
  return mean * mean;
}

const int weierstrass_terms = 12;

// At z = 0 each cosine is taken at an odd multiple of pi, so the sum reaches its lowest value,
// about -1.9995. Case 16 subtracts that value to bring its optimum to zero.
double weierstrass_sum(double z) {
  double sum = 0.0;
  for (int k = 0; k < weierstrass_terms; ++k)
    sum += std::ldexp(1.0, -k) * std::cos(2.0 * pi * std::pow(3.0, k) * (z + 0.5));
  return sum;
}

// Flat arrays in which peak i owns the d entries from i * d. Centres are stored already rotated,
// so gallagher rotates x once instead of once for each peak.
struct Peaks {
  int count = 0;
  std::vector<double> weights;         // count
  std::vector<double> rotated_centres;  // count x D: R y_i
  std::vector<double> shapes;          // count x D: diagonal of C_i
};

// One instance of one function, everything its evaluation needs.
struct Problem {
  int function = 0, instance = 0, dimension = 0;
  double fopt = 0.0;
  std::vector<double> xopt;
  std::vector<double> signs;  // the random +-1 vector of the definitions
  std::vector<double> scales;  // per-coordinate factors of the function
  // What these hold depends on the function, and they stay empty where raw_value applies no such
  // map; the same goes for scales.
  Matrix first, second;        // the linear maps its definition applies
  double factor = 1.0;         // Rosenbrock's max(1, sqrt(D) / 8)
  Peaks peaks;
};

std::vector<double> random_signs(Generator& g, int d) {
  std::vector<double> s(d);
  for (double& v : s) v = uniform(g) < 0.5 ? -1.0 : 1.0;
  return s;
}

// Geometric steps from 1 to base^exponent_scale: base 10, scale 6 and d = 3 give 1, 1000 and 1e6.
std::vector<double> powers(double base, double exponent_scale, int d) {
  std::vector<double> s(d);
  for (int i = 0; i < d; ++i) s[i] = std::pow(base, exponent_scale * i / (d - 1));
  return s;
}

// Gallagher's peaks: weights, centres (the first is the optimum) and the
// conditioning of each, its diagonal in a random order.
Peaks make_peaks(Generator& g, const Matrix& rotation, int count, double first_condition,
                 double first_range, double range, int d) {
  Peaks p;
  p.count = count;
  std::vector<double> conditions(count - 1);
  // Spreads the conditions of all peaks but the first evenly in logarithm from 1 to 1e6; the
  // shuffle below then separates them from the order of the weights.
  for (int j = 0; j < count - 1; ++j) conditions[j] = std::pow(1000.0, 2.0 * j / (count - 2));
  for (int j = count - 2; j > 0; --j) {  // Fisher-Yates with our generator
    const int k = static_cast<int>(next_bits(g) % static_cast<std::uint64_t>(j + 1));
    std::swap(conditions[j], conditions[k]);
  }
  for (int i = 0; i < count; ++i) {
    // The first peak weighs 10 and the others rise from 1.1 to 9.1, so none of them can match the
    // first at its centre.
    p.weights.push_back(i == 0 ? 10.0 : 1.1 + 8.0 * (i - 1) / (count - 2));
    const double alpha = i == 0 ? first_condition : conditions[i - 1];
    std::vector<double> diagonal = powers(alpha, 0.5, d);
    for (int j = d - 1; j > 0; --j) {
      const int k = static_cast<int>(next_bits(g) % static_cast<std::uint64_t>(j + 1));
      std::swap(diagonal[j], diagonal[k]);
    }
    // The diagonal runs from 1 to sqrt(alpha), so dividing by alpha^0.25 centres it around 1:
    // alpha = 10000 turns the range 1 to 100 into 0.1 to 10.
    const double norm = std::pow(alpha, 0.25);
    for (double v : diagonal) p.shapes.push_back(v / norm);
    std::vector<double> centre(d);
    const double r = i == 0 ? first_range : range;
    for (double& v : centre) v = uniform(g, -r, r);
    const std::vector<double> rotated = multiply(rotation, centre);
    p.rotated_centres.insert(p.rotated_centres.end(), rotated.begin(), rotated.end());
  }
  return p;
}

// Shared by make_problem, which places the optimum at +-1.25, and raw_value, which measures from
// it; the two must agree.
const double lunacek_mu0 = 2.5;

Problem make_problem(int function, int instance, int dimension) {
  Problem p;
  p.function = function;
  p.instance = instance;
  p.dimension = dimension;
  const int d = dimension;
  // Function, instance and dimension occupy separate bits as long as the instance is below 2^24,
  // so such triples never share a seed.
  Generator g{(static_cast<std::uint64_t>(function) << 48) ^ (static_cast<std::uint64_t>(instance) << 24) ^
              static_cast<std::uint64_t>(dimension)};
  // The first output is dropped, but the call still moves the state; without it every instance
  // would change.
  next_bits(g);
  p.fopt = std::round(uniform(g, -1000.0, 1000.0) * 100.0) / 100.0;
  p.xopt.resize(d);
  // Drawn for every function, even those whose case below replaces it, so the signs and rotations
  // that follow come from the same place in the stream.
  for (double& v : p.xopt) v = std::round(uniform(g, -4.0, 4.0) * 1e4) / 1e4;
  p.signs = random_signs(g, d);
  const Matrix r = random_rotation(g, d);
  const Matrix q = random_rotation(g, d);
  // Exceeds 1 only above 64 dimensions: d = 100 gives 10 / 8 = 1.25.
  p.factor = std::max(1.0, std::sqrt(static_cast<double>(d)) / 8.0);
  switch (function) {
    case 2: p.scales = powers(10.0, 6.0, d); break;
    case 10: p.first = r; p.scales = powers(10.0, 6.0, d); break;
    case 3: p.scales = powers(10.0, 0.5, d); break;
    case 4:
      // Its odd coordinates (counting from 1) are where the factor of 10 on
      // the positive side applies; their optimum lies on that side.
      for (int i = 0; i < d; i += 2) p.xopt[i] = std::fabs(p.xopt[i]);
      p.scales = powers(10.0, 0.5, d);
      break;
    case 5:
      for (int i = 0; i < d; ++i) p.xopt[i] = 5.0 * p.signs[i];
      p.scales = powers(10.0, 1.0, d);
      break;
    // Read from right to left: rotate by r, stretch the axes, rotate by q. Folding this into one
    // matrix leaves a single multiplication for each evaluation.
    case 6: case 13: p.first = product(q, scale_rows(r, 10.0, d), d); break;
    case 7:
      p.first = scale_rows(r, 10.0, d);
      p.second = q;
      p.scales = powers(10.0, 2.0, d);
      break;
    case 8:
      for (double& v : p.xopt) v *= 0.75;  // inside [-3, 3]^D
      break;
    case 9: case 19:
      // z = factor R x + 1/2 is 1 where R x = 1 / (2 factor).
      p.first = r;
      // Multiplies by the transpose of r, which is its inverse, hence the index k * d + i. The
      // vector's length is sqrt(D) / (2 factor), at most 4, so the optimum stays inside the box.
      for (int i = 0; i < d; ++i) {
        double sum = 0.0;
        for (int k = 0; k < d; ++k) sum += r[k * d + i] * (0.5 / p.factor);
        p.xopt[i] = sum;
      }
      break;
    case 11: case 12: case 14: p.first = r; break;
    // Two maps are kept because raw_value applies nonlinear steps between them, so they cannot be
    // merged into one.
    case 15: p.first = r; p.second = product(r, scale_rows(q, 10.0, d), d); break;
    case 16: p.first = r; p.second = product(r, scale_rows(q, 0.01, d), d); break;
    case 17: p.first = r; p.second = scale_rows(q, 10.0, d); break;
    case 18: p.first = r; p.second = scale_rows(q, 1000.0, d); break;
    case 20:
      for (int i = 0; i < d; ++i) p.xopt[i] = 4.2096874633 / 2.0 * p.signs[i];
      p.scales = powers(10.0, 0.5, d);
      break;
    case 21:
      p.first = r;
      // The rotation passed here must be the one kept in first, since gallagher compares the
      // rotated x with these rotated centres.
      p.peaks = make_peaks(g, r, 101, 1000.0, 4.0, 5.0, d);
      break;
    case 22:
      p.first = r;
      p.peaks = make_peaks(g, r, 21, 1000.0 * 1000.0, 3.92, 4.9, d);
      break;
    case 23: p.first = product(q, scale_rows(r, 100.0, d), d); break;
    case 24:
      for (int i = 0; i < d; ++i) p.xopt[i] = lunacek_mu0 / 2.0 * p.signs[i];
      p.first = product(q, scale_rows(r, 100.0, d), d);
      break;
    default: break;
  }
  if (function == 21 || function == 22) {
    // The optimum is the first peak's centre: R^T (R y_1).
    for (int i = 0; i < d; ++i) {
      double sum = 0.0;
      for (int k = 0; k < d; ++k) sum += r[k * d + i] * p.peaks.rotated_centres[k];
      p.xopt[i] = sum;
    }
  }
  return p;
}

// Zero where all entries are 1, which is why cases 8 and 9 shift their points so that the optimum
// lands there.
double rosenbrock(const std::vector<double>& z) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < z.size(); ++i) {
    const double a = z[i] * z[i] - z[i + 1];
    const double b = z[i] - 1.0;
    sum += 100.0 * a * a + b * b;
  }
  return sum;
}

double weighted_squares(const std::vector<double>& z, const std::vector<double>& w) {
  double sum = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i) sum += w[i] * z[i] * z[i];
  return sum;
}

double gallagher(const Problem& p, const std::vector<double>& x) {
  const int d = p.dimension;
  const std::vector<double> rx = multiply(p.first, x);
  double highest = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < p.peaks.count; ++i) {
    double quadratic = 0.0;
    for (int j = 0; j < d; ++j) {
      const double t = rx[j] - p.peaks.rotated_centres[i * d + j];
      quadratic += p.peaks.shapes[i * d + j] * t * t;
    }
    highest = std::max(highest, p.peaks.weights[i] * std::exp(-quadratic / (2.0 * d)));
  }
  // Shapes are positive and weights at most 10, so highest cannot exceed 10. At the first centre
  // the exponential is 1 and the difference vanishes.
  const double t = oscillate(10.0 - highest);
  return t * t + penalty(x);
}

double katsuura(const std::vector<double>& z) {
  const int d = static_cast<int>(z.size());
  const double exponent = 10.0 / std::pow(static_cast<double>(d), 1.2);
  double prod = 1.0;
  for (int i = 0; i < d; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= 32; ++j) {
      // Measures how far 2^j z lies from a whole number. For z = 0.25 only j = 1 contributes, 0.5
      // / 2 = 0.25; whole numbers contribute nothing, leaving the product at 1 and the result at
      // 0.
      const double t = std::ldexp(z[i], j);
      sum += std::fabs(t - std::round(t)) / std::ldexp(1.0, j);
    }
    prod *= std::pow(1.0 + (i + 1) * sum, exponent);
  }
  const double scale = 10.0 / (static_cast<double>(d) * d);
  return scale * prod - scale;
}

// f - fopt of the current problem at x.
double raw_value(const Problem& p, const std::vector<double>& x) {
  const int d = p.dimension;
  switch (p.function) {
    case 1: {
      const std::vector<double> z = minus(x, p.xopt);
      double sum = 0.0;
      for (double v : z) sum += v * v;
      return sum;
    }
    case 2: {
      std::vector<double> z = minus(x, p.xopt);
      oscillate(z);
      return weighted_squares(z, p.scales);
    }
    case 3: {
      std::vector<double> z = minus(x, p.xopt);
      oscillate(z);
      make_asymmetric(z, 0.2);
      for (int i = 0; i < d; ++i) z[i] *= p.scales[i];
      return rastrigin_sum(z);
    }
    case 4: {
      std::vector<double> z = minus(x, p.xopt);
      oscillate(z);
      // The test reads z before scaling; even i here are the odd coordinates whose optimum
      // make_problem made non-negative.
      for (int i = 0; i < d; ++i) z[i] *= (z[i] > 0 && i % 2 == 0) ? 10.0 * p.scales[i] : p.scales[i];
      return rastrigin_sum(z) + 100.0 * penalty(x);
    }
    case 5: {
      double sum = 0.0;
      for (int i = 0; i < d; ++i) {
        // The optimum is at +-5, so a product of 25 or more means x has reached or passed it, and
        // the cost stays flat from there. With xopt = 5, x = 7 counts as 5 and its term is 0.
        const double z = p.xopt[i] * x[i] < 25.0 ? x[i] : p.xopt[i];
        const double s = p.signs[i] * p.scales[i];
        sum += 5.0 * std::fabs(s) - s * z;
      }
      return sum;
    }
    case 6: {
      const std::vector<double> z = multiply(p.first, minus(x, p.xopt));
      double sum = 0.0;
      for (int i = 0; i < d; ++i) {
        // Coordinates on the same side as xopt cost 100 squared times more than those on the
        // other.
        const double s = z[i] * p.xopt[i] > 0 ? 100.0 : 1.0;
        sum += (s * z[i]) * (s * z[i]);
      }
      return std::pow(oscillate(sum), 0.9);
    }
    case 7: {
      const std::vector<double> scaled = multiply(p.first, minus(x, p.xopt));
      std::vector<double> rounded(d);
      // Rounds to whole numbers beyond 0.5 and to tenths within it: 0.7 becomes 1 and 0.26 becomes
      // 0.3. This creates plateaus.
      for (int i = 0; i < d; ++i)
        rounded[i] = std::fabs(scaled[i]) > 0.5 ? std::floor(0.5 + scaled[i])
                                                 : std::floor(0.5 + 10.0 * scaled[i]) / 10.0;
      const std::vector<double> z = multiply(p.second, rounded);
      // The unrounded first coordinate keeps a slight slope near the optimum, where all rounded
      // values are 0.
      return 0.1 * std::max(std::fabs(scaled[0]) / 1e4, weighted_squares(z, p.scales)) + penalty(x);
    }
    case 8: {
      std::vector<double> z = minus(x, p.xopt);
      for (double& v : z) v = p.factor * v + 1.0;
      return rosenbrock(z);
    }
    case 9: {
      // Uses x itself, not x - xopt: the shift by 0.5 already sets the optimum, and make_problem
      // derived xopt from it.
      std::vector<double> z = multiply(p.first, x);
      for (double& v : z) v = p.factor * v + 0.5;
      return rosenbrock(z);
    }
    case 10: {
      std::vector<double> z = multiply(p.first, minus(x, p.xopt));
      oscillate(z);
      return weighted_squares(z, p.scales);
    }
    case 11: {
      std::vector<double> z = multiply(p.first, minus(x, p.xopt));
      oscillate(z);
      double sum = 1e6 * z[0] * z[0];
      for (int i = 1; i < d; ++i) sum += z[i] * z[i];
      return sum;
    }
    case 12: {
      std::vector<double> y = multiply(p.first, minus(x, p.xopt));
      make_asymmetric(y, 0.5);
      // The same rotation is applied a second time, after the asymmetric step, so the result is
      // not simply a rotated bowl.
      const std::vector<double> z = multiply(p.first, y);
      double rest = 0.0;
      for (int i = 1; i < d; ++i) rest += z[i] * z[i];
      return z[0] * z[0] + 1e6 * rest;
    }
    case 13: {
      const std::vector<double> z = multiply(p.first, minus(x, p.xopt));
      double rest = 0.0;
      for (int i = 1; i < d; ++i) rest += z[i] * z[i];
      return z[0] * z[0] + 100.0 * std::sqrt(rest);
    }
    case 14: {
      const std::vector<double> z = multiply(p.first, minus(x, p.xopt));
      double sum = 0.0;
      // Exponents grow from 2 to 6 along the coordinates; d = 3 gives 2, 4 and 6.
      for (int i = 0; i < d; ++i) sum += std::pow(std::fabs(z[i]), 2.0 + 4.0 * i / (d - 1));
      return std::sqrt(sum);
    }
    case 15: {
      std::vector<double> y = multiply(p.first, minus(x, p.xopt));
      oscillate(y);
      make_asymmetric(y, 0.2);
      return rastrigin_sum(multiply(p.second, y));
    }
    case 16: {
      std::vector<double> y = multiply(p.first, minus(x, p.xopt));
      oscillate(y);
      const std::vector<double> z = multiply(p.second, y);
      double sum = 0.0;
      for (double v : z) sum += weierstrass_sum(v);
      const double t = sum / d - weierstrass_sum(0.0);
      return 10.0 * t * t * t + 10.0 / d * penalty(x);
    }
    case 17: case 18: {
      std::vector<double> y = multiply(p.first, minus(x, p.xopt));
      make_asymmetric(y, 0.5);
      return schaffer(multiply(p.second, y)) + 10.0 * penalty(x);
    }
    case 19: {
      std::vector<double> z = multiply(p.first, x);
      for (double& v : z) v = p.factor * v + 0.5;
      double sum = 0.0;
      for (int i = 0; i + 1 < d; ++i) {
        const double a = z[i] * z[i] - z[i + 1];
        const double b = z[i] - 1.0;
        const double s = 100.0 * a * a + b * b;
        sum += s / 4000.0 - std::cos(s);
      }
      // At the optimum each of the d - 1 terms is -1, so the scaled mean is -10 and the added 10
      // brings the result to 0.
      return 10.0 / (d - 1) * sum + 10.0;
    }
    case 20: {
      std::vector<double> h(d), z(d);
      // The signs fold every instance onto one orthant, where each coordinate of the optimum
      // becomes the positive value centre.
      for (int i = 0; i < d; ++i) h[i] = 2.0 * p.signs[i] * x[i];
      const double centre = 4.2096874633;  // 2 |xopt_i|
      z[0] = h[0];
      // Reads the previous h, not the previous z, so the coupling reaches one neighbour and does
      // not accumulate.
      for (int i = 1; i < d; ++i) z[i] = h[i] + 0.25 * (h[i - 1] - centre);
      for (int i = 0; i < d; ++i) z[i] = 100.0 * (p.scales[i] * (z[i] - centre) + centre);
      double sum = 0.0;
      std::vector<double> shrunk(d);
      for (int i = 0; i < d; ++i) {
        sum += z[i] * std::sin(std::sqrt(std::fabs(z[i])));
        shrunk[i] = z[i] / 100.0;
      }
      // The constant offsets the sum at the optimum. The penalty applies to the transformed point
      // divided by 100, not to x.
      return -sum / (100.0 * d) + 4.189828872724339 + 100.0 * penalty(shrunk);
    }
    case 21: case 22: return gallagher(p, x);
    case 23: return katsuura(multiply(p.first, minus(x, p.xopt))) + penalty(x);
    case 24: {
      std::vector<double> h(d), shifted(d);
      for (int i = 0; i < d; ++i) {
        h[i] = 2.0 * p.signs[i] * x[i];
        shifted[i] = h[i] - lunacek_mu0;
      }
      const double depth = 1.0;
      // Lies between 0 and 1 for the dimensions allowed; d = 5 gives 1 - 1 / 1.8, about 0.444,
      // which puts mu1 near -3.44.
      const double s = 1.0 - 1.0 / (2.0 * std::sqrt(d + 20.0) - 8.2);
      const double mu1 = -std::sqrt((lunacek_mu0 * lunacek_mu0 - depth) / s);
      double near = 0.0, far = 0.0;
      for (int i = 0; i < d; ++i) {
        near += (h[i] - lunacek_mu0) * (h[i] - lunacek_mu0);
        far += (h[i] - mu1) * (h[i] - mu1);
      }
      const std::vector<double> z = multiply(p.first, shifted);
      double cosines = 0.0;
      for (double v : z) cosines += std::cos(2.0 * pi * v);
      // The lower of two bowls: near falls to 0 at the optimum, while the other never goes below
      // depth * d, so it is a wide but false basin.
      return std::min(near, depth * d + s * far) + 10.0 * (d - cosines) + 1e4 * penalty(x);
    }
    // Also reached before any selection, when the function number is still 0.
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

// The current problem and its run: one a process, as each worker runs its
// problems one after another.
struct Run {
  Problem problem;
  long budget = 0;
  long evaluations = 0;
  double best = std::numeric_limits<double>::infinity();
  // Parallel arrays with one entry for each improvement: evaluation numbers rise while values
  // strictly fall.
  std::vector<double> at, values;
};

Run current;

// Copies exactly the current dimension's number of values, so x must point to at least that many.
double value_at(const double* x) {
  const std::vector<double> point(x, x + current.problem.dimension);
  return raw_value(current.problem, point) + current.problem.fopt;
}

}  // namespace

extern "C" {

int noiseless_select(int function, int instance, int dimension, long budget) {
  // Checked before current is touched, so a refused call leaves the earlier run intact. The lower
  // limit of 2 protects the many divisions by d - 1.
  if (function < 1 || function > 24 || instance < 1 || dimension < 2 || dimension > 1000 || budget < 0)
    return -1;
  current = Run();
  current.problem = make_problem(function, instance, dimension);
  current.budget = budget;
  return 0;
}

double noiseless_evaluate(const double* x) {
  const double f = value_at(x);
  ++current.evaluations;
  // f - fopt as the targets are measured; NaN never counts as progress.
  const double error = f - current.problem.fopt;
  // The count was raised first, so evaluations are numbered from 1 and the one equal to the budget
  // still counts. With budget 4, errors 9, 16, 4, 1, 0 are recorded at 1, 3 and 4.
  if (current.evaluations <= current.budget && error < current.best) {
    current.best = error;
    current.at.push_back(static_cast<double>(current.evaluations));
    current.values.push_back(error);
  }
  return f;
}

double noiseless_value(const double* x) { return value_at(x); }

int noiseless_dimension(void) { return current.problem.dimension; }

double noiseless_fopt(void) { return current.problem.fopt; }

void noiseless_xopt(double* x) { std::copy(current.problem.xopt.begin(), current.problem.xopt.end(), x); }

long noiseless_evaluations(void) { return current.evaluations; }

// Gives the size both buffers passed to noiseless_record must have.
long noiseless_record_length(void) { return static_cast<long>(current.at.size()); }

void noiseless_record(double* evaluations, double* best) {
  std::copy(current.at.begin(), current.at.end(), evaluations);
  std::copy(current.values.begin(), current.values.end(), best);
}

}  // extern "C"
