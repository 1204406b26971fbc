// The master password of a protected table: where its check value lives in
// the header, and whether a password opens the table.
//
// Levels 4 and later keep the check value at 0x5C (0x25 holds 0xFF00FF00);
// 3.x tables keep it at 0x25 and have 0 at 0x3E where plain ones have
// 0x0F1F. Non-zero means protected.
#pragma once

#include <cstdint>
#include <string>

#include "paradox/status.h"

namespace paradox {

class CodePage;
struct TableHeader;

// The check value in the header; 0 for a plain table.
uint32_t StoredCheckValue(const TableHeader& header);

// Puts `check_value` (0 = plain) into the raw header bytes of a table of
// this header's level.
void PutCheckValue(const TableHeader& header, uint32_t check_value, std::string* raw);

// The check value of a UTF-8 password given to a table whose text is in
// `code_page`. A password the code page cannot hold yields 0.
uint32_t CheckValueOf(const std::string& password, const CodePage& code_page);

// OK when `password` opens the protected table at `path`. No password:
// Encrypted "Table NAME is protected by a password"; a wrong one:
// WrongPassword "Wrong password for table NAME".
Status VerifyTablePassword(const TableHeader& header, const CodePage& code_page,
                           const std::string& path, const std::string& password);

// "NAME" of "/dir/NAME.DB", as messages name a table.
std::string TableNameOf(const std::string& path);

}  // namespace paradox
