#include "export/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace tableexport {

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  AppendBase64(&out, bytes);
  return out;
}

void AppendBase64(std::string* out, std::string_view bytes) {
  const size_t at = out->size();
  out->resize(at + Base64Room(bytes.size()));
  char* end = WriteBase64(out->data() + at, bytes);
  out->resize(static_cast<size_t>(end - out->data()));
}

char* WriteBase64(char* out, std::string_view bytes) {
  // EVP_EncodeBlock takes an int length: encode in pieces of whole 3-byte
  // groups so values past 2 GB still come out as one stream.
  constexpr size_t kPiece = size_t{3} << 28;
  do {
    const size_t n = std::min(bytes.size(), kPiece);
    out += EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(n));
    bytes.remove_prefix(n);
  } while (!bytes.empty());
  return out;
}

char* Base64Pieces::Write(char* out, std::string_view piece) {
  if (piece.empty()) return out;
  if (carried_ > 0) {
    const size_t take = std::min(3 - carried_, piece.size());
    char group[3];
    std::memcpy(group, carry_, carried_);
    std::memcpy(group + carried_, piece.data(), take);
    piece.remove_prefix(take);
    carried_ += take;
    if (carried_ < 3) {
      std::memcpy(carry_, group, carried_);
      return out;
    }
    out = WriteBase64(out, std::string_view(group, 3));
    carried_ = 0;
  }
  const size_t whole = piece.size() / 3 * 3;
  if (whole > 0) out = WriteBase64(out, piece.substr(0, whole));
  carried_ = piece.size() - whole;
  std::memcpy(carry_, piece.data() + whole, carried_);
  return out;
}

char* Base64Pieces::Finish(char* out) {
  if (carried_ > 0) out = WriteBase64(out, std::string_view(reinterpret_cast<const char*>(carry_), carried_));
  carried_ = 0;
  return out;
}

}  // namespace tableexport
