#pragma once

#include <span>

namespace chengheng {

// Descriptive statistics of the list a(1..n); element 0 is ignored. Every
// function gives 0 for n <= 0 and NumericErrorValue after a floating-point
// fault (or when n exceeds the list). Sums run in index order.
double SumOf(int n, std::span<const double> a);
double MaxOf(int n, std::span<const double> a);
double MinOf(int n, std::span<const double> a);
double MeanOf(int n, std::span<const double> a);
// sqrt(sum (a(i) - mean)^2 / (n - 1)), and / n; both 0 for n = 1.
double SampleDeviation(int n, std::span<const double> a);
double PopulationDeviation(int n, std::span<const double> a);
// Deviation / mean: NumericErrorValue when the mean is 0, 0 when the
// deviation is 0.
double SampleVariation(int n, std::span<const double> a);
double PopulationVariation(int n, std::span<const double> a);

}  // namespace chengheng
