#pragma once

// The 10-byte extended real of the binary files: a 64-bit mantissa with an explicit integer
// bit, then a 16-bit word with the sign (bit 15) and a 15-bit exponent biased by 16383,
// little-endian. Encoding a double is exact; decoding rounds to the nearest double.
void EncodeExtended(double value, unsigned char out[10]);
double DecodeExtended(const unsigned char in[10]);

// The same for long double, bit by bit (no copy of the in-memory layout). Where long double
// is the 80-bit x87 type, every finite value, infinity and the sign of zero survive a decode
// and encode unchanged, so skin coordinates round-trip byte for byte and convert to pixels
// with their full precision; NaNs come back as the quiet NaN of their sign. Where long double
// is wider, encoding keeps the top 64 bits of the mantissa (truncated).
void EncodeExtendedL(long double value, unsigned char out[10]);
long double DecodeExtendedL(const unsigned char in[10]);
