#include "export/cell.h"

#include "export/calendar.h"

namespace tableexport {

namespace {

void SetText(Cell* cell, std::string text) {
  cell->kind = Cell::Kind::kText;
  cell->bytes = std::move(text);
}

}  // namespace

paradox::Status ReadCell(const paradox::Table& table, std::string_view record, int field, Cell* cell) {
  paradox::ValueView v;
  paradox::Status s = table.DecodeValue(record, field, &v);
  if (!s.ok()) {
    cell->kind = Cell::Kind::kNull;
    return s;
  }
  return ToCell(table, record, field, v, cell);
}

paradox::Status ToCell(const paradox::Table& table, std::string_view record, int field,
                       const paradox::ValueView& v, Cell* cell) {
  cell->kind = Cell::Kind::kNull;
  using Kind = paradox::Value::Kind;
  switch (v.kind) {
    case Kind::kNull: break;
    case Kind::kText:
      cell->kind = Cell::Kind::kText;
      cell->bytes.clear();
      table.code_page().AppendUtf8(v.bytes, &cell->bytes);
      break;
    case Kind::kInteger:
      cell->kind = Cell::Kind::kInteger;
      cell->integer = v.integer;
      break;
    case Kind::kFloat:
      cell->kind = Cell::Kind::kReal;
      cell->real = v.real;
      break;
    case Kind::kBool:
      cell->kind = Cell::Kind::kBool;
      cell->boolean = v.boolean;
      break;
    case Kind::kDate: SetText(cell, FormatDate(v.integer)); break;
    case Kind::kTime:
      if (auto text = FormatTime(v.integer)) {
        SetText(cell, std::move(*text));
      } else {
        cell->kind = Cell::Kind::kInteger;
        cell->integer = v.integer;
      }
      break;
    case Kind::kTimestamp:
      if (auto text = FormatTimestamp(v.real)) {
        SetText(cell, std::move(*text));
      } else {
        cell->kind = Cell::Kind::kReal;
        cell->real = v.real;
      }
      break;
    case Kind::kBcd:
      cell->kind = Cell::Kind::kText;
      cell->bytes.assign(v.bytes);
      break;
    case Kind::kBytes:
      cell->kind = Cell::Kind::kBytes;
      cell->bytes.assign(v.bytes);
      break;
    case Kind::kBlob: {
      paradox::Status s = table.ReadBlob(record, field, &cell->bytes);
      if (!s.ok()) return s;
      cell->kind = Cell::Kind::kBytes;
      break;
    }
  }
  return paradox::Status::OK();
}

}  // namespace tableexport
