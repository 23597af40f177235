#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tollivar::testing {

// Readies a node script that drives the built extension and host in a real browser: where
// they and puppeteer-core are, from the target's TOLLIVAR_BROWSER_* definitions.
inline void prepareBrowserScript(QProcess& script) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLLIVAR_BROWSER_HOST"),
                       QStringLiteral(TOLLIVAR_BROWSER_HOST));
    environment.insert(QStringLiteral("TOLLIVAR_EXTENSION_DIR"),
                       QStringLiteral(TOLLIVAR_EXTENSION_DIR));
    environment.insert(QStringLiteral("TOLLIVAR_NODE_MODULES"),
                       QStringLiteral(TOLLIVAR_BROWSER_NODE_MODULES));
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

} // namespace tollivar::testing
