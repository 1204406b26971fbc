/*
 * Reads, writes and compares the password check value in a table header. A password is first
 * converted to the table's code page, then reduced to a 32-bit value that must equal the stored
 * one; 0 means no protection throughout.
 */
#include "paradox/table_password.h"

#include "paradox/codepage.h"
#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/protection.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {
constexpr size_t kLevel3Mark = 0x3E;
constexpr uint16_t kLevel3Plain = 0x0F1F;
constexpr uint32_t kLevel4Filler = 0xFF00FF00u;
}  // namespace

uint32_t StoredCheckValue(const TableHeader& header) {
  if (!header.encrypted()) return 0;
  return header.has_extension ? header.encryption2 : header.encryption1;
}

void PutCheckValue(const TableHeader& header, uint32_t check_value, std::string* raw) {
  if (header.has_extension) {
    // Raw bytes too short to hold the field are left untouched, and the caller is not told.
    if (raw->size() < hdr::kEncryption2 + 4) return;
    PutU32LE(raw->data() + hdr::kEncryption2, check_value);
    PutU32LE(raw->data() + hdr::kEncryption1, kLevel4Filler);
  } else {
    if (raw->size() < kLevel3Mark + 2) return;
    PutU32LE(raw->data() + hdr::kEncryption1, check_value);
    PutU16LE(raw->data() + kLevel3Mark, check_value != 0 ? 0 : kLevel3Plain);
  }
}

uint32_t CheckValueOf(const std::string& password, const CodePage& code_page) {
  std::string bytes;
  if (!code_page.FromUtf8(password, &bytes).ok()) return 0;
  return PasswordCheckValue(bytes);
}

std::string TableNameOf(const std::string& path) {
  std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  // The last extension alone is cut: "A.B.DB" gives "A.B", while ".DB" stays whole because its dot
  // comes first.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

Status VerifyTablePassword(const TableHeader& header, const CodePage& code_page,
                           const std::string& path, const std::string& password) {
  if (password.empty())
    return Status::Encrypted("Table " + TableNameOf(path) + " is protected by a password");
  const uint32_t value = CheckValueOf(password, code_page);
  // 0 is refused before the comparison: a password the code page cannot hold yields 0, which would
  // equal the stored value of an unencrypted header.
  if (value == 0 || value != StoredCheckValue(header))
    return Status::WrongPassword("Wrong password for table " + TableNameOf(path));
  return Status::OK();
}

}  // namespace paradox
