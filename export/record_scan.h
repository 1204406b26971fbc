// Reading a whole table in record order with memory that does not grow
// with it: dump and every export go through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "paradox/status.h"
#include "paradox/paradox_table.h"

namespace tableexport {

// Calls `visit(index, record)` for every record (0-based, chain order).
// Records come in batches of about 256 KB, one read per data block; a batch
// that fails is read again record by record, so the records before the bad
// one are still visited and the error ("record N: ...", 1-based) names it.
// `record` lies in the scan's buffer: valid during the call only. `visit`
// returning false stops the scan with OK.
paradox::Status ScanRecords(const paradox::Table& table,
                            const std::function<bool(uint64_t index, std::string_view record)>& visit);

}  // namespace tableexport
