#include "paradox/key_order.h"

#include "paradox/field_descriptor.h"

namespace paradox {

namespace {

// Kinds whose record encoding sorts bytewise in key order.
bool SortsBytewise(FieldType t) {
  switch (t) {
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc:
    case FieldType::kDate: case FieldType::kTime: case FieldType::kNumber:
    case FieldType::kCurrency: case FieldType::kTimestamp:
      return true;
    default:
      return false;
  }
}

}  // namespace

Status KeyOrder::Make(const TableHeader& h, size_t count,
                      const std::function<std::string(size_t)>& what, KeyOrder* out) {
  // `out` stays empty unless the whole key can be ordered.
  *out = KeyOrder();
  KeyOrder made;
  if (count > h.field_descriptors.size())
    return Status::Corruption("The key has more fields than the file");
  uint32_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    const FieldDescriptor& d = h.field_descriptors[i];
    const auto type = static_cast<FieldType>(d.type);
    const uint32_t width = type == FieldType::kBcd ? 17 : d.size;
    const bool alpha = type == FieldType::kAlpha;
    if (alpha && made.order_ == nullptr) {
      std::string name;
      made.order_ = SortOrder::Of(h, &name);
      if (made.order_ == nullptr)
        return Status::NotSupported(what(i) + " needs sort order " + name + ", which is not supported");
    }
    if (!alpha && !SortsBytewise(type)) {
      const char* kind = IsKnownFieldType(d.type) ? FieldTypeName(type) : "unknown";
      return Status::NotSupported(what(i) + " needs the key order of " + kind +
                                  " fields, which is not supported");
    }
    made.segments_.push_back({offset, width, alpha});
    offset += width;
  }
  *out = std::move(made);
  return Status::OK();
}

int KeyOrder::Compare(std::string_view a, std::string_view b) const {
  for (const Segment& p : segments_) {
    // A key cut short compares as if its missing bytes were absent.
    auto field = [&p](std::string_view k) {
      return p.offset < k.size() ? k.substr(p.offset, p.width) : std::string_view();
    };
    const std::string_view fa = field(a), fb = field(b);
    const int c = p.alpha ? order_->Compare(fa, fb) : fa.compare(fb);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace paradox
