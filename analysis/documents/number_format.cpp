// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_format.h"

#include <cmath>
#include <cstdint>

namespace {

// Every power of ten up to 1e22 is a double exactly.
constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
constexpr int largestExactPower = 22;
constexpr int largestPrecision = 9;
// Scaled values stay below 10^(precision + 1), far below 2^53.
constexpr double largestScaled = 1e11;
constexpr double log10Of2 = 0.30102999566398119521;

} // namespace

std::size_t formatGeneralNumber(double value, int precision, char* text)
{
    if (precision < 1 || precision > largestPrecision || !std::isfinite(value))
        return 0;
    char* out = text;
    if (std::signbit(value))
        *out++ = '-';
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        *out++ = '0';
        return static_cast<std::size_t>(out - text);
    }

    // The decimal exponent X of the rounded value and its `precision` digits N, found from an
    // estimate of X and corrected: N < 10^(p-1) means X was too high, N >= 10^p too low (or
    // the rounding carried into a new digit, which the next round settles the same way).
    const auto lowest = static_cast<std::uint64_t>(powersOfTen[precision - 1]);
    const auto limit = static_cast<std::uint64_t>(powersOfTen[precision]);
    // From the binary exponent: magnitude lies in [2^(e-1), 2^e), so X is this or one more.
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    int exponent = static_cast<int>(std::floor((binaryExponent - 1) * log10Of2));
    if (exponent + 1 >= 0 && exponent + 1 <= largestExactPower && magnitude >= powersOfTen[exponent + 1])
        ++exponent;
    std::uint64_t digits = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 3)
            return 0;
        const int shift = precision - 1 - exponent;
        if (shift > largestExactPower || -shift > largestExactPower)
            return 0;
        // One correctly rounded product or quotient by an exact power: relative error 2^-53.
        const double scaled = shift >= 0 ? magnitude * powersOfTen[shift] : magnitude / powersOfTen[-shift];
        if (!(scaled < largestScaled))
            return 0;
        // Below 2^53 the truncation and the fraction are exact.
        const auto whole = static_cast<std::uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        // Too near a half to know on which side the exact value lies: ties and near-ties are
        // left to the exact formatting.
        if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50)
            return 0;
        digits = whole + (fraction > 0.5 ? 1 : 0);
        if (digits < lowest) {
            --exponent;
        } else if (digits >= limit) {
            ++exponent;
        } else {
            break;
        }
    }

    char figures[largestPrecision];
    for (int k = precision - 1; k >= 0; --k) {
        figures[k] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int significant = precision;
    while (significant > 1 && figures[significant - 1] == '0')
        --significant;

    if (exponent < -4 || exponent >= precision) {
        *out++ = figures[0];
        if (significant > 1) {
            *out++ = '.';
            for (int k = 1; k < significant; ++k)
                *out++ = figures[k];
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int power = exponent < 0 ? -exponent : exponent;
        if (power >= 100)
            *out++ = static_cast<char>('0' + power / 100);
        *out++ = static_cast<char>('0' + power / 10 % 10);
        *out++ = static_cast<char>('0' + power % 10);
    } else if (exponent >= 0) {
        for (int k = 0; k <= exponent; ++k)
            *out++ = figures[k];
        if (significant > exponent + 1) {
            *out++ = '.';
            for (int k = exponent + 1; k < significant; ++k)
                *out++ = figures[k];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int k = -1; k > exponent; --k)
            *out++ = '0';
        for (int k = 0; k < significant; ++k)
            *out++ = figures[k];
    }
    return static_cast<std::size_t>(out - text);
}
