// Tables under test: copies of the samples, or small tables built here.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/application.h"
#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dataaccess_test {

inline std::unique_ptr<TTable> OpenTable(const std::string& path) {
  auto table = std::make_unique<TTable>();
  table->SetTableName(QString::fromStdString(path));
  table->Open();
  return table;
}

// A one-field memo table (code page `cp`) holding `memos` in order.
inline std::string MakeMemoTable(const std::string& dir, uint16_t cp,
                                 const std::vector<std::string>& memos,
                                 paradox::FieldType type = paradox::FieldType::kMemo) {
  paradox::TableSpec spec;
  spec.code_page = cp;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Note", type, 20}};
  const std::string path = dir + "/NOTES.DB";
  paradox::Status s = paradox::CreateTable(path, spec);
  if (!s.ok()) ADD_FAILURE() << s.message();
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions options;
  options.writable = true;
  s = paradox::Table::Open(path, options, &t);
  if (!s.ok()) ADD_FAILURE() << s.message();
  for (size_t i = 0; s.ok() && i < memos.size(); ++i) {
    std::string id(4, '\0');
    paradox::Value v;
    v.kind = paradox::Value::Kind::kInteger;
    v.integer = static_cast<int64_t>(i + 1);
    s = paradox::EncodeField(t->fields()[0], v, &id);
    if (s.ok()) s = t->AppendRecord({{0, id}, {1, memos[i]}});
    if (!s.ok()) ADD_FAILURE() << s.message();
  }
  return path;
}

// An unkeyed table of `records` records with one Long field N = 0, 1, 2...,
// written directly (appending one by one would sync every record).
inline std::string MakeLargeTable(const std::string& dir, int records) {
  testing_support::SyntheticTable spec;
  spec.fields = {{"N", 0x04, 4}};
  spec.record_count = static_cast<uint64_t>(records);
  spec.fill = [](uint64_t i, char* record) {
    testing_support::PutRecordInteger(record, 4, static_cast<int64_t>(i));
  };
  const std::string path = dir + "/BIG.DB";
  testing_support::WriteFileBytes(path, spec.Build());
  return path;
}

inline QByteArray Bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Error box captured instead of shown.
struct ErrorBoxSpy {
  ErrorBoxSpy() {
    Application->ErrorBoxHook = [this](const QString&, const QString& text) { texts.push_back(text); };
  }
  ~ErrorBoxSpy() { Application->ErrorBoxHook = nullptr; }
  std::vector<QString> texts;
};

}  // namespace dataaccess_test

// Copies a sample into `dir` and sets `path` to the copy, or skips.
#define COPY_SAMPLE(path, dir, relative)                                     \
  const std::string path##_sample = ::testing_support::SamplePath(relative); \
  if (path##_sample.empty()) GTEST_SKIP() << "sample not found: " << (relative); \
  const std::string path = ::testing_support::CopyTable(path##_sample, (dir).path())
