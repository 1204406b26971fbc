// Text of a decoded non-BLOB value, as the grid and the editors show it:
// numbers and dates plainly (2018-01-01, 10:00:00, 13.002), logical values
// as True/False, NULL as an empty string.
#pragma once

#include <QString>

#include "paradox/codepage.h"
#include "paradox/value.h"

QString ValueText(const paradox::Value& value, const paradox::CodePage& code_page);
