// pdxtool export-blobs TABLE FIELD DIR: every non-empty value of one BLOB
// field written to DIR (created when missing), one file a record, named by
// the record number (from 1, zero-padded so the names sort) and the record's
// key values: "007-Smith-12.txt" (value_file_name.h shortens a long one).
// Graphic values become .bmp (the BMP without the graphic header), memos
// .txt (UTF-8; formatted memos their plain text), everything else .bin (the
// raw bytes). Existing files of those names are replaced, each whole or not
// at all, and all are durable when the command ends (folder_writer.h). On a
// terminal a progress line shows on standard error. A value that cannot be
// read is reported and skipped; the exit status is then 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/cell.h"
#include "paradox/blob_file.h"
#include "paradox/formatted_memo.h"
#include "paradox/graphic_header.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/folder_writer.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/table_access.h"
#include "tools/pdxtool/value_file_name.h"

namespace pdxtool {
namespace {

const char* Extension(paradox::FieldType type) {
  switch (type) {
    case paradox::FieldType::kGraphic: return ".bmp";
    case paradox::FieldType::kMemo:
    case paradox::FieldType::kFmtMemo: return ".txt";
    default: return ".bin";
  }
}

// The file's content for a value, per the rules above.
// The file's content for the value of `field` in `record`, handed to `out`
// a piece at a time: a picture without its graphic header, memo text in
// UTF-8 (the code pages are single-byte, so each piece converts alone), a
// formatted memo's plain text (read whole into `whole`: its text needs the
// whole value), other values as they are. A read that fails fails before
// any piece when the value is damaged.
paradox::Status WriteContent(const paradox::Table& table, std::string_view record, int field,
                             paradox::FieldType type, const FolderWriter::Sink& out, std::string* whole) {
  if (type == paradox::FieldType::kFmtMemo) {
    paradox::Status s = table.ReadBlob(record, field, whole);
    if (!s.ok()) return s;
    std::string plain;
    return out(table.code_page().ToUtf8(paradox::FormattedMemoPlainText(*whole, &plain) ? plain : *whole));
  }
  bool first = true;
  return table.ReadBlobTo(record, field, [&](std::string_view piece) {
    // Pieces are far longer than the 8-byte header, so the first holds it.
    if (first && type == paradox::FieldType::kGraphic)
      piece = paradox::WithoutGraphicHeader(piece, paradox::kGraphicTypeBitmap);
    first = false;
    if (type == paradox::FieldType::kMemo) return out(table.code_page().ToUtf8(piece));
    return out(piece);
  });
}

// A key value as a piece of a file name: characters no file system takes
// become '_', at most 40 bytes (whole UTF-8 characters), empty for NULL.
std::string NamePiece(const paradox::Table& table, const std::string& record, int field) {
  tableexport::Cell cell;
  if (!tableexport::ReadCell(table, record, field, &cell).ok()) return {};
  using Kind = tableexport::Cell::Kind;
  std::string text;
  switch (cell.kind) {
    case Kind::kText: text = cell.bytes; break;
    case Kind::kInteger: text = std::to_string(cell.integer); break;
    case Kind::kReal: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.15g", cell.real);
      text = buf;
      break;
    }
    case Kind::kBool: text = cell.boolean ? "true" : "false"; break;
    default: break;
  }
  std::string out;
  for (unsigned char c : text) {
    const bool unsafe = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    out += unsafe ? '_' : static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (out.size() > 40) {
    size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

void MakeFolderOrThrow(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
    throw ToolError("cannot create folder " + dir + ": " + std::strerror(errno));
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw ToolError(dir + " is not a folder");
}

class Progress {
 public:
  explicit Progress(uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  void Update(uint64_t done, uint64_t written) {
    if (!shown_ || (done % 64 != 0 && done != total_)) return;
    std::fprintf(stderr, "\rexport-blobs: record %llu of %llu, %llu files written",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 static_cast<unsigned long long>(written));
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  uint64_t total_;
  bool shown_;
};

}  // namespace

int RunExportBlobs(const Invocation& inv) {
  ExpectOperands(inv, 3, "TABLE, FIELD and DIR are needed");
  auto table = OpenTableOrThrow(inv.args[0], inv);
  const int field = BlobFieldIndexOrThrow(*table, inv.args[1]);
  const std::string& dir = inv.args[2];
  MakeFolderOrThrow(dir);
  const paradox::FieldType type = table->fields()[field].type;
  const uint64_t count = table->record_count();
  const int key_fields = table->info().keyed ? table->info().key_fields : 0;
  const size_t digits = std::to_string(count).size();

  Progress progress(count);
  FolderWriter files(dir);
  std::string record, value;
  std::vector<std::string> pieces;
  // The files written before a failure are kept, put in place and synced.
  auto fail = [&](const std::string& message) {
    progress.Finish();
    (void)files.Finish();
    throw ToolError(message);
  };
  const paradox::Field& def = table->fields()[field];
  uint64_t written = 0, failed = 0;
  for (uint64_t i = 0; i < count; ++i) {
    paradox::Status s = table->ReadRecord(i, &record);
    if (!s.ok()) fail("record " + std::to_string(i + 1) + ": " + s.message());
    // An empty value gives no file; one the record says is empty is still
    // read, so that a damaged descriptor is reported.
    paradox::Status read;
    bool empty = paradox::ParseBlobDescriptor(record.data() + def.offset, def.width).length == 0;
    if (empty) {
      read = table->ReadBlob(record, field, &value);
      empty = value.empty();
    }
    if (read.ok() && !empty) {
      std::string number = std::to_string(i + 1);
      number.insert(0, digits - number.size(), '0');
      pieces.clear();
      for (int k = 0; k < key_fields; ++k) pieces.push_back(NamePiece(*table, record, k));
      paradox::Status write_error;
      s = files.WriteFrom(ValueFileName(number, pieces, Extension(type)), [&](const FolderWriter::Sink& out) {
        const FolderWriter::Sink noted = [&](std::string_view piece) {
          paradox::Status w = out(piece);
          if (!w.ok()) write_error = w;
          return w;
        };
        read = WriteContent(*table, record, field, type, noted, &value);
        return read;
      });
      if (!write_error.ok()) fail(write_error.message());
      if (read.ok() && !s.ok()) fail(s.message());
      if (read.ok()) ++written;
    }
    if (!read.ok()) {
      progress.Finish();
      std::fprintf(stderr, "pdxtool: record %llu: %s\n", static_cast<unsigned long long>(i + 1),
                   read.message().c_str());
      ++failed;
      continue;
    }
    progress.Update(i + 1, written);
  }
  progress.Finish();
  const paradox::Status done = files.Finish();
  if (!done.ok()) throw ToolError(done.message());
  std::printf("%llu %s written to %s\n", static_cast<unsigned long long>(written),
              written == 1 ? "file" : "files", dir.c_str());
  if (failed > 0)
    throw ToolError(std::to_string(failed) + (failed == 1 ? " value" : " values") + " could not be read");
  return kExitOk;
}

}  // namespace pdxtool
