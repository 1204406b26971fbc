// Opening a table through the session: a protected table takes a password
// the session remembers, or the one its password dialog gives.
#pragma once

#include <memory>
#include <string>

#include "paradox/paradox_table.h"

// A protected table is tried with every remembered password, then with the
// answer of Session.OnPassword (remembered when it opens the table). A
// cancelled dialog leaves the "protected" error, a wrong answer the
// "wrong password" one.
paradox::Status OpenThroughSession(const std::string& path, paradox::OpenOptions options,
                                   std::unique_ptr<paradox::Table>* table);
