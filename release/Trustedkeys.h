#pragma once
// The public keys whose packages may be flashed: the files named on the
// command line and every *.pem file of the trusted-keys folder.

#include <string>
#include <vector>

#include "Signing.h"

// /etc/quarnel/trusted-keys, unless QUARNEL_TRUSTED_KEYS names another
// folder (a test's, or a line's own; empty: no folder).
std::string TrustedKeysFolder();

// The keys of `files` (each must read, else false with `error` naming it)
// and of the folder's *.pem files (one that does not read is skipped and
// named in `skipped`). A folder that is not there adds none.
bool LoadTrustedKeys(const std::vector<std::string>& files, const std::string& folder,
                     std::vector<TPublicKey>* keys, std::string* error, std::vector<std::string>* skipped);
