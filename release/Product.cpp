#include "Product.h"

TProduct ProductOfProfile(const TDeviceInfo& supported) {
  TProduct product;
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    const uint16_t bits = ComparedBits(i);
    if ((supported[i] & bits) == 0) continue;
    product.Values[i] = supported[i] & bits;
    product.Masks[i] = bits;
  }
  return product;
}

uint16_t CompareWithProduct(const TDeviceInfo& device, const TProduct& product) {
  uint16_t mismatch = 0;
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if ((device[i] & product.Masks[i]) != (product.Values[i] & product.Masks[i]))
      mismatch = static_cast<uint16_t>(mismatch | (1u << i));
  return mismatch;
}

bool NamesAnyWord(const TProduct& product) {
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if (product.Masks[i] != 0) return true;
  return false;
}
