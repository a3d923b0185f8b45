#pragma once

#include <cstdint>
#include <limits>

namespace tambelio {

// Whole francs CFA.
using Money = std::int64_t;

// The highest price of a vehicle or of a helmet. A stay costs a few hundred francs; this leaves
// room for any tariff while a stay's amount stays under 50 million and totals of stays stay
// exact (a floating sum is exact up to 2^53, some 225 million stays at the most they cost).
inline constexpr Money kMaxPrice = 10'000'000;
// The entry screen offers 0 to 3 helmets.
inline constexpr int kMaxHelmets = 3;
// The most a stay can cost: the highest price for the vehicle and for each helmet.
inline constexpr Money kMaxAmount = kMaxPrice * (1 + kMaxHelmets);

// 0 to kMaxPrice francs.
constexpr bool isValidPrice(Money price) {
    return price >= 0 && price <= kMaxPrice;
}

namespace detail {
constexpr Money saturated(bool overflowed, Money result, bool towardMax) {
    if (!overflowed) {
        return result;
    }
    return towardMax ? std::numeric_limits<Money>::max() : std::numeric_limits<Money>::min();
}
}  // namespace detail

// Arithmetic on amounts that stops at the 64-bit limits instead of overflowing, so that a
// damaged value never turns a total negative.
constexpr Money saturatingAdd(Money a, Money b) {
    Money sum = 0;
    const bool overflowed = __builtin_add_overflow(a, b, &sum);
    return detail::saturated(overflowed, sum, b > 0);
}

constexpr Money saturatingSub(Money a, Money b) {
    Money difference = 0;
    const bool overflowed = __builtin_sub_overflow(a, b, &difference);
    return detail::saturated(overflowed, difference, b < 0);
}

constexpr Money saturatingMul(Money a, std::int64_t n) {
    Money product = 0;
    const bool overflowed = __builtin_mul_overflow(a, n, &product);
    return detail::saturated(overflowed, product, (a < 0) == (n < 0));
}

// What a stay costs: its price plus each helmet at the helmet price.
constexpr Money stayAmount(Money price, std::int64_t helmetCount, Money helmetPrice) {
    return saturatingAdd(price, saturatingMul(helmetPrice, helmetCount));
}

}  // namespace tambelio
