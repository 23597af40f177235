/*
 * Copies the engine's limits into int fields when the object is built and offers them to QML as
 * properties. MEMBER lets QML read the fields without getters, and CONSTANT promises that they do
 * not change afterwards, so there is no notify signal.
 */
#pragma once

#include "entries/Rules.h"

#include <QObject>

// The rules' limits for the layout file's texts ("Rules" in QML), so that a number is written
// once, in the engine.
class RuleLimits : public QObject {
    Q_OBJECT
    Q_PROPERTY(int userNameMinimum MEMBER userNameMinimum_ CONSTANT)
    Q_PROPERTY(int userNameMaximum MEMBER userNameMaximum_ CONSTANT)
    Q_PROPERTY(int masterPasswordMinimum MEMBER masterPasswordMinimum_ CONSTANT)
    Q_PROPERTY(int titleMinimum MEMBER titleMinimum_ CONSTANT)
    Q_PROPERTY(int titleMaximum MEMBER titleMaximum_ CONSTANT)
    Q_PROPERTY(int sizeMinimum MEMBER sizeMinimum_ CONSTANT)
    Q_PROPERTY(int sizeMaximum MEMBER sizeMaximum_ CONSTANT)
    Q_PROPERTY(int commonPasswordMinimum MEMBER commonPasswordMinimum_ CONSTANT)
public:
    using QObject::QObject;

private:
    // QML sees these limits as int, so a limit has to fit one. A new limit needs both a field here
    // and a property above that names it.
    int userNameMinimum_ = static_cast<int>(tollivar::rules::UserNameMinimum);
    int userNameMaximum_ = static_cast<int>(tollivar::rules::UserNameMaximum);
    int masterPasswordMinimum_ = static_cast<int>(tollivar::rules::MasterPasswordMinimum);
    int titleMinimum_ = static_cast<int>(tollivar::rules::TitleMinimum);
    int titleMaximum_ = static_cast<int>(tollivar::rules::TitleMaximum);
    int sizeMinimum_ = tollivar::rules::SizeMinimum;
    int sizeMaximum_ = tollivar::rules::SizeMaximum;
    int commonPasswordMinimum_ = static_cast<int>(tollivar::rules::CommonPasswordMinimum);
};
