// The fast forms dump writes values in, against the plain ones they stand
// for: any difference would change dump output.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "paradox/codepage.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/json_text.h"
#include "tools/pdxtool/sha256.h"

namespace {

std::string OpenSslHex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr), 1);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

// The digest's hex appended after what is there, for every length up to
// five SHA-256 blocks and one far past them; bytes of every value.
TEST(DumpForms, Sha256HexIsOpenSslsDigest) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 320; ++n) lengths.push_back(n);
  lengths.push_back(100003);
  for (size_t n : lengths) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 131 + n) & 0xFF);
    std::string out = "prefix";
    pdxtool::AppendSha256Hex(&out, data);
    EXPECT_EQ(out, "prefix" + OpenSslHex(data)) << n << " bytes";
  }
}

// Every byte of every code page, alone and among plain text, as the JSON
// string of its UTF-8 form.
TEST(DumpForms, JsonTextIsTheJsonStringOfTheUtf8) {
  for (uint16_t number : paradox::CodePage::Known()) {
    const paradox::CodePage& page = *paradox::CodePage::Find(number);
    const pdxtool::JsonText text(page);
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      for (const std::string& bytes : {one, "ab" + one + one + "cd"}) {
        std::string expected = "x", got = "x";
        pdxtool::AppendJsonString(&expected, page.ToUtf8(bytes));
        text.Append(&got, bytes);
        EXPECT_EQ(got, expected) << "code page " << number << ", byte " << b;
      }
      all += one;
    }
    std::string expected, got;
    pdxtool::AppendJsonString(&expected, page.ToUtf8(all));
    text.Append(&got, all);
    EXPECT_EQ(got, expected) << "code page " << number;
  }
}

}  // namespace
