// Opening a table through the session: a protected table takes a password
// the session remembers, or the one its password dialog gives.
#pragma once

#include <memory>
#include <string>

#include "paradox/paradox_table.h"

// A protected table is tried with every remembered password, then with the
// answers of Session.OnPassword, asked again after each wrong one, until one
// opens the table (and is remembered) or the dialog is cancelled. A cancel
// at the first question leaves the "protected" error and sets `*cancelled`
// when given; a cancel after a wrong answer leaves the "wrong password" one.
paradox::Status OpenThroughSession(const std::string& path, paradox::OpenOptions options,
                                   std::unique_ptr<paradox::Table>* table,
                                   bool* cancelled = nullptr);
