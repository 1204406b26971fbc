// The write methods of TableImpl live here (records, BLOBs, header counts).
// Until they are implemented every write fails cleanly.
#include "paradox/table_impl.h"

namespace paradox {

namespace {
Status NotYet() { return Status::NotSupported("Writing tables is not supported yet"); }
}  // namespace

Status TableImpl::UpdateRecord(uint64_t, const std::vector<FieldUpdate>&) { return NotYet(); }
Status TableImpl::DeleteRecord(uint64_t) { return NotYet(); }
Status TableImpl::AppendRecord(const std::vector<FieldUpdate>&) { return NotYet(); }

}  // namespace paradox
