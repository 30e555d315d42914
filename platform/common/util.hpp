// Small utilities: UUID texts, MD5 digests and keeping OpenSSL through exit.
#pragma once

#include <string>
#include <string_view>

namespace lumora::common::util {

// A new random UUID, lower-case 8-4-4-4-12 hexadecimal digits.
std::string generateUUID();
// The MD5 digest of `text` as 32 lower-case hexadecimal digits.
std::string md5String(std::string_view text);
// Keeps OpenSSL's state for the whole life of the process; called before
// each first use of OpenSSL, directly or through libcurl.
void keepOpenSslThroughExit();

}  // namespace lumora::common::util
