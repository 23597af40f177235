#pragma once

#include "ui/Content.h"

// Contents of the sign-in screen's dialogs whose only widget the code uses is `close`; the
// layout file writes their messages.

class Welcome : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};

class Help1 : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};

class UserError : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};

class Success_Signup : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};

class signup_error : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};
