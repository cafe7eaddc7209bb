// SPDX-License-Identifier: GPL-3.0-or-later
// analyse() and contacts(): the batch tool's runs on one structure, their CSV tables in memory.
#include "module_parts.h"

void bindAnalyses(py::module_&) { }
