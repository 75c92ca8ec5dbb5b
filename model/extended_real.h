#pragma once

// The 10-byte extended real of the binary files: a 64-bit mantissa with an explicit integer
// bit, then a 16-bit word with the sign (bit 15) and a 15-bit exponent biased by 16383,
// little-endian. Encoding a double is exact; decoding rounds to the nearest double.
void EncodeExtended(double value, unsigned char out[10]);
double DecodeExtended(const unsigned char in[10]);
