#pragma once

#include "ui/frame/Screen.h"

namespace tollivar::ui {

// A screen of the signed-in user, from which entries are shared and share files imported.
class SignedInScreen : public Screen {
    Q_OBJECT
public:
    using Screen::Screen;

    // Opens the share sign-in dialog.
    Q_INVOKABLE void Export_Passwords();
    // Opens the import sign-in dialog.
    Q_INVOKABLE void Import_Passwords();
};

} // namespace tollivar::ui
