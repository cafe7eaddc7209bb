// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options beyond its two settings files, which keep their fixed lines: kept by
// QSettings in the user's configuration folder (${XDG_CONFIG_HOME:-~/.config}/zelkon/zelkon.conf).
#pragma once

#include <QSettings>

#include <memory>

std::unique_ptr<QSettings> userPreferences();
