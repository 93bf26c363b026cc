#pragma once
// Order statistics of timing samples.

#include <vector>

double Median(std::vector<double> values);
double Minimum(const std::vector<double>& values);
double Maximum(const std::vector<double>& values);
