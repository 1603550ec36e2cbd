#pragma once

// A small RAII wrapper for MPFR values, the tests' independent arithmetic.

#include <mpfr.h>

class Mpfr {
public:
  explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~Mpfr() { mpfr_clear(value_); }
  Mpfr(const Mpfr &) = delete;
  Mpfr &operator=(const Mpfr &) = delete;
  mpfr_ptr get() { return value_; }
  operator mpfr_ptr() { return value_; }

private:
  mpfr_t value_;
};
