#include "model/base/extended_real.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

void EncodeExtended(double value, unsigned char out[10]) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    const unsigned sign = unsigned(bits >> 63);
    const int exp = int((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);

    std::uint64_t mantissa = 0;
    int e = 0;
    if (exp == 0x7FF) { // infinity or NaN
        e = 0x7FFF;
        mantissa = (std::uint64_t(1) << 63) | (frac << 11);
        if (frac) mantissa |= std::uint64_t(1) << 62; // quiet NaN
    } else if (exp == 0) {
        if (frac) { // subnormal double: normalise
            mantissa = frac << 11;
            e = 1 - 1023 + 16383;
            while (!(mantissa & (std::uint64_t(1) << 63))) {
                mantissa <<= 1;
                --e;
            }
        }
    } else {
        mantissa = (std::uint64_t(1) << 63) | (frac << 11);
        e = exp - 1023 + 16383;
    }
    for (int i = 0; i < 8; ++i) out[i] = (mantissa >> (8 * i)) & 0xFF;
    const unsigned top = (sign << 15) | unsigned(e);
    out[8] = top & 0xFF;
    out[9] = (top >> 8) & 0xFF;
}

double DecodeExtended(const unsigned char in[10]) {
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa |= std::uint64_t(in[i]) << (8 * i);
    const unsigned top = unsigned(in[8]) | (unsigned(in[9]) << 8);
    const bool negative = top & 0x8000;
    const int e = int(top & 0x7FFF);

    double v;
    if (e == 0x7FFF) {
        v = (mantissa << 1) == 0 ? INFINITY : NAN;
    } else if (e == 0 && mantissa == 0) {
        v = 0.0;
    } else {
        // Denormal extended values have exponent 0 but weigh as exponent 1.
        const int unbiased = (e == 0 ? 1 : e) - 16383 - 63;
        v = std::ldexp(static_cast<double>(mantissa), unbiased);
    }
    return negative ? -v : v;
}

void EncodeExtendedL(long double value, unsigned char out[10]) {
    const bool negative = std::signbit(value);
    std::uint64_t mantissa = 0;
    int e = 0;
    if (std::isnan(value)) {
        e = 0x7FFF;
        mantissa = (std::uint64_t(3) << 62); // quiet NaN
    } else if (std::isinf(value)) {
        e = 0x7FFF;
        mantissa = std::uint64_t(1) << 63;
    } else if (value != 0) {
        int exp2 = 0;
        const long double m = std::frexp(std::fabs(value), &exp2); // |value| = m * 2^exp2, m in [0.5, 1)
        e = exp2 - 1 + 16383;
        if (e >= 1) {
            mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
        } else {
            // Too small for a normal extended value: exponent field 0, weighed as 2^-16382.
            mantissa = static_cast<std::uint64_t>(std::ldexp(std::fabs(value), 16382 + 63));
            e = 0;
        }
    }
    for (int i = 0; i < 8; ++i) out[i] = (mantissa >> (8 * i)) & 0xFF;
    const unsigned top = (negative ? 0x8000u : 0u) | unsigned(e);
    out[8] = top & 0xFF;
    out[9] = (top >> 8) & 0xFF;
}

long double DecodeExtendedL(const unsigned char in[10]) {
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa |= std::uint64_t(in[i]) << (8 * i);
    const unsigned top = unsigned(in[8]) | (unsigned(in[9]) << 8);
    const bool negative = top & 0x8000;
    const int e = int(top & 0x7FFF);

    long double v;
    if (e == 0x7FFF) {
        v = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                 : std::numeric_limits<long double>::quiet_NaN();
    } else if (mantissa == 0) {
        v = 0.0L;
    } else {
        const int unbiased = (e == 0 ? 1 : e) - 16383 - 63;
        v = std::ldexp(static_cast<long double>(mantissa), unbiased);
    }
    return negative ? -v : v;
}
