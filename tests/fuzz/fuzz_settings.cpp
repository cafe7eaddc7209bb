// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_entry.h"
#include "gui_fuzz_cases.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The fuzzer's own arguments stay away from Qt's option parser.
    static int argumentCount = 1;
    static char programName[] = "fuzz_settings";
    static char* arguments[] = { programName, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication application(argumentCount, arguments);
    return 0;
}

ZELKON_FUZZ_TARGET(fuzzcases::settingsFiles)
