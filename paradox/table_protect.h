// Setting, changing and removing the master password of a table.
#pragma once

#include <cstdint>
#include <string>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

// `password` opens the table when it is protected; an empty `new_password`
// leaves it plain. The .DB and the .MB are written anew under temporary
// names a piece at a time (memory does not grow with the table), synced,
// and put in place by ReplaceTableFiles, so an interruption leaves the old
// table or the new one (settled when it is next opened). A table with index files
// (.PX, .Xnn, .Ynn) is refused before anything is written: how the engine
// stores the indexes of a protected table is not known; so is a table whose
// .MB is missing while records have values stored there (NotFound), which
// would come back unchanged under the new header. Both passwords are
// taken in `code_page` (0 = the table's own), as OpenOptions::code_page.
Status ChangeTablePassword(FileSystem* fs, const std::string& path, const std::string& password,
                           const std::string& new_password, uint16_t code_page = 0);
Status ChangeTablePassword(const std::string& path, const std::string& password,
                           const std::string& new_password, uint16_t code_page = 0);

}  // namespace paradox
