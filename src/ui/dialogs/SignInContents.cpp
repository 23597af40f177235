/*
 * Gives the welcome dialog the program's version as UTF-8 text.
 */
#include "ui/dialogs/SignInContents.h"

#include "Version.h"

QString Welcome::version() {
    return QString::fromUtf8(tollivar::Version.data(),
                             static_cast<qsizetype>(tollivar::Version.size()));
}
