// The password question for a protected table.
#pragma once

#include <QString>

// Asks for the password of the protected table NAME in a password box
// (title: the application's, "Table NAME is protected. Password:", after a
// wrong one "Wrong password for table NAME." above it), or asks
// Application->PasswordHook. An empty string when cancelled.
QString AskTablePassword(const QString& table_name, bool after_wrong = false);
