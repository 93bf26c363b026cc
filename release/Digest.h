#pragma once
// SHA-256, as lowercase hexadecimal: the firmware's digest in the manifest
// and the fingerprint of a signer's key.

#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view bytes);
