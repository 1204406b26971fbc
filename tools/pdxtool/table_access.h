// Opening tables and resolving record and field operands, shared by commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "paradox/paradox_table.h"
#include "tools/pdxtool/command.h"

namespace pdxtool {

// The invocation's --codepage (0 when none); ToolError when no such page is
// known.
uint16_t CodePageOrThrow(const Invocation& inv);

// Opens `path` with the invocation's code page, and the password when the
// table is protected; throws ToolError with the engine's message when the
// table cannot be opened.
std::unique_ptr<paradox::Table> OpenTableOrThrow(const std::string& path, const Invocation& inv,
                                                 bool writable = false);

// The password of the protected table at `path` (see password.h); ToolError
// with `refusal` when there is no way to get one.
std::string TablePasswordOrThrow(const std::string& path, const Invocation& inv,
                                 const std::string& refusal);

// A 1-based record number operand; UsageError when it is not a number from
// 1 (checked before the table is opened).
uint64_t RecordNumberOrThrow(const std::string& recno);

// 0-based index of a 1-based record number operand. Not a number: UsageError;
// past the table's end: ToolError.
uint64_t RecordIndexOrThrow(const paradox::Table& table, const std::string& recno);

// Index of the field named `name` (case-insensitive); ToolError when none.
int FieldIndexOrThrow(const paradox::Table& table, const std::string& name);

// As FieldIndexOrThrow, and ToolError when the field is not a BLOB field.
int BlobFieldIndexOrThrow(const paradox::Table& table, const std::string& name);

// ToolError unless field `index` is a graphic field.
void GraphicFieldOrThrow(const paradox::Table& table, int index);

// Writes bytes to standard output as they are; ToolError when that fails.
void WriteStdout(std::string_view bytes);

}  // namespace pdxtool
