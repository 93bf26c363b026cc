#pragma once
// The product a release package is for: a value and a mask for each of the
// sixteen identification words, taken from a profile's "Supported device"
// section (a word of 0 there compares nothing, mask 0).

#include "Deviceinfo.h"

struct TProduct {
  TDeviceInfo Values;
  TDeviceInfo Masks;
  friend bool operator==(const TProduct&, const TProduct&) = default;
};

// The words the profile compares, with the bits it compares of each.
TProduct ProductOfProfile(const TDeviceInfo& supported);

// Bit i set: the device's word i differs from the product's in the bits of
// its mask. The same bits as CompareDeviceInfo sets for a profile.
uint16_t CompareWithProduct(const TDeviceInfo& device, const TProduct& product);

// False when no mask has a bit set: the product takes every device.
bool NamesAnyWord(const TProduct& product);
