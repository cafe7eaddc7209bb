// SPDX-License-Identifier: GPL-3.0-or-later
#include "user_preferences.h"

std::unique_ptr<QSettings> userPreferences()
{
    // Named here rather than through the application object, so that the tests, which do not
    // run main(), use the same file.
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zelkon"), QStringLiteral("zelkon"));
}
