// The strided vector kernels on 10^7 elements, contiguous (stride 1) and as
// columns of interleaved 3-value records (stride 3), each beside the loop a
// caller would write by hand for the same result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "num/vector.h"

namespace {

// Times the vector kernels and hand-written loops on the same generated operands, so that their
// figures can be compared for each stride. A benchmark builds a Columns from its stride argument,
// runs over all kN elements per iteration through the three column pointers, and ends with Finish,
// which records the throughput and the stride. ClobberMemory after each pass makes the compiler
// treat the results as used, so the stores stay.
constexpr int kN = 10'000'000;

// Three operand columns: separate arrays for stride 1, one buffer of
// (a, b, out) records for stride 3. Every 97th a is the missing marker.
struct Columns {
  explicit Columns(int iStride) : iS(iStride) {
    if (iS == 1) {
      dA.resize(kN);
      dB.resize(kN);
      dOut.resize(kN);
      pA = dA.data();
      pB = dB.data();
      pOut = dOut.data();
    } else {
      // One buffer holds all records, so dB and dOut stay empty. With stride 3, record i has a at
      // 3i, b at 3i + 1 and out at 3i + 2; a stride of 2 would put out on top of the next a.
      dA.resize(static_cast<std::size_t>(kN) * iS);
      pA = dA.data();
      pB = pA + 1;
      pOut = pA + 2;
    }
    for (std::ptrdiff_t i = 0; i < kN; ++i) {
      // Apart from the markers, a runs from -0.4 to about 0.6, so both signs occur: i = 98 gives
      // -0.302.
      pA[i * iS] = (i % 97 == 0) ? hv::kMissing : 0.001 * static_cast<double>(i % 1000) - 0.4;
      // b stays between 1.0 and 1.0499 and is never zero, so the divisions do not reach their
      // zero-divisor case.
      pB[i * iS] = 1.0 + 0.0001 * static_cast<double>(i % 500);
      pOut[i * iS] = 0;
    }
  }
  int iS;
  std::vector<double> dA, dB, dOut;
  // These point into this object's own vectors, so a copied Columns would still refer to the
  // buffers of the original.
  double* pA = nullptr;
  double* pB = nullptr;
  double* pOut = nullptr;
};

// Must run after the timing loop, when iterations() holds the final count.
void Finish(benchmark::State& st) {
  st.SetItemsProcessed(st.iterations() * kN);
  st.counters["stride"] = static_cast<double>(st.range(0));
}

void BM_vadd(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    hv::vadd(c.pA, c.iS, c.pB, c.iS, c.pOut, c.iS, kN);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// The same marker-aware sum written in place by a caller.
void BM_hand_add(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    const double* a = c.pA;
    const double* b = c.pB;
    double* o = c.pOut;
    for (std::ptrdiff_t i = 0; i < kN; ++i) {
      double x = a[i * s], y = b[i * s];
      // A marker in either operand makes the result the marker.
      o[i * s] = (x == hv::kMissing || y == hv::kMissing) ? hv::kMissing : x + y;
    }
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// Plain a + b without the marker: the floor set by memory bandwidth.
void BM_hand_add_plain(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    const double* a = c.pA;
    const double* b = c.pB;
    double* o = c.pOut;
    for (std::ptrdiff_t i = 0; i < kN; ++i) o[i * s] = a[i * s] + b[i * s];
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_vdiv(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    benchmark::DoNotOptimize(hv::vdiv(c.pA, c.iS, c.pB, c.iS, c.pOut, c.iS, kN));
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_hand_div(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    // One-based index of the last element with a zero divisor, 0 when there is none; with this
    // data it stays 0.
    int iLast = 0;
    for (std::ptrdiff_t i = 0; i < kN; ++i) {
      double x = c.pA[i * s], y = c.pB[i * s];
      double r;
      // The markers are tested first, so a missing a over a zero b yields the marker and not
      // DBL_MAX.
      if (x == hv::kMissing || y == hv::kMissing) {
        r = hv::kMissing;
      } else if (y == 0) {
        // The sign follows the numerator alone, and 0 / 0 gives +DBL_MAX.
        r = x < 0 ? -DBL_MAX : DBL_MAX;
        iLast = static_cast<int>(i) + 1;
      } else {
        r = x / y;
      }
      c.pOut[i * s] = r;
    }
    // Nothing else reads iLast, so without this the compiler could drop its computation.
    benchmark::DoNotOptimize(iLast);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_vsmul(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    hv::vsmul(c.pA, c.iS, c.pOut, c.iS, kN, 1.5);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_vsmsa(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    hv::vsmsa(c.pA, c.iS, c.pOut, c.iS, kN, 2.5, -1);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_hand_smsa(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    // No marker test here: a marker is scaled and shifted like any other number.
    for (std::ptrdiff_t i = 0; i < kN; ++i) c.pOut[i * s] = c.pA[i * s] * 2.5 - 1;
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// A libm call per element with the errno check of the mathematical routines.
void BM_vexp(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    benchmark::DoNotOptimize(hv::vexp(c.pA, c.iS, c.pOut, c.iS, kN));
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_hand_exp(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    for (std::ptrdiff_t i = 0; i < kN; ++i) {
      double x = c.pA[i * s];
      // The marker is passed through without calling exp, and errno is not looked at.
      c.pOut[i * s] = x == hv::kMissing ? hv::kMissing : std::exp(x);
    }
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// Cubic polynomial by Horner's rule, values only.
void BM_vpoly3(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  // Lowest power first, four coefficients for degree 3, matching BM_hand_poly3: at x = 1 both
  // forms give 1 - 0.5 + 0.25 + 0.125 = 0.875.
  const double dCoef[] = {1, -0.5, 0.25, 0.125};
  for (auto _ : st) {
    hv::vpoly(c.pB, c.iS, dCoef, 3, c.pOut, c.iS, nullptr, kN);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

void BM_hand_poly3(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  const std::ptrdiff_t s = c.iS;
  for (auto _ : st) {
    for (std::ptrdiff_t i = 0; i < kN; ++i) {
      double x = c.pB[i * s];
      c.pOut[i * s] = x == hv::kMissing ? hv::kMissing : ((0.125 * x + 0.25) * x - 0.5) * x + 1;
    }
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// One Gaussian peak with its three derivative rows, as in a fit iteration.
void BM_vgauss_deriv(benchmark::State& st) {
  Columns c(static_cast<int>(st.range(0)));
  // Room for three rows of kN doubles, 240 MB, allocated before the loop so that its cost is not
  // timed.
  std::vector<double> dDeriv(3 * static_cast<std::size_t>(kN));
  const double dCoef[] = {100, 1.02, 0.01};
  for (auto _ : st) {
    hv::vgauss(c.pB, c.iS, dCoef, 1, c.pOut, c.iS, dDeriv.data(), kN);
    benchmark::ClobberMemory();
  }
  Finish(st);
}

// Registers a benchmark twice; the argument arrives as range(0) and is the stride. Another stride
// added here must suit the record layout in Columns.
#define HV_VEC_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)
HV_VEC_BENCH(BM_vadd);
HV_VEC_BENCH(BM_hand_add);
HV_VEC_BENCH(BM_hand_add_plain);
HV_VEC_BENCH(BM_vdiv);
HV_VEC_BENCH(BM_hand_div);
HV_VEC_BENCH(BM_vsmul);
HV_VEC_BENCH(BM_vsmsa);
HV_VEC_BENCH(BM_hand_smsa);
HV_VEC_BENCH(BM_vexp);
HV_VEC_BENCH(BM_hand_exp);
HV_VEC_BENCH(BM_vpoly3);
HV_VEC_BENCH(BM_hand_poly3);
HV_VEC_BENCH(BM_vgauss_deriv);

}  // namespace
