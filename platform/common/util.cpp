#include "lumora/platform/common/util.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <uuid/uuid.h>

namespace lumora::common::util {

std::string generateUUID() {
  uuid_t uuid;
  // The kernel's generator in one call; libuuid adds five more calls per
  // UUID to re-seed a fallback that is only needed when that generator fails.
  if (getrandom(uuid, sizeof uuid, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof uuid)) {
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0f) | 0x40);  // version 4: random
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3f) | 0x80);  // RFC 4122 variant
  } else {
    uuid_generate_random(uuid);
  }
  char text[37];
  uuid_unparse_lower(uuid, text);
  return text;
}

std::string md5String(std::string_view text) {
  keepOpenSslThroughExit();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

void keepOpenSslThroughExit() {
  // Never torn down: OpenSSL's own exit handler frees its locks while
  // threads still running then may hash or start a transfer. Only the
  // first initialisation decides whether that handler is registered.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

}  // namespace lumora::common::util
