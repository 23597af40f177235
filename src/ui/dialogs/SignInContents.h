#pragma once

#include "ui/frame/Content.h"

// Contents of the sign-in screen's dialogs whose only widget the code uses is `close`; the
// layout file writes their messages (with the reason the code gives, for a refusal).

// The first start's welcome, or, with `about`, what the program is and its version.
class Welcome : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(bool about READ about NOTIFY aboutChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    using Content::Content;

    bool about() const { return about_; }
    void setAbout(bool about) {
        if (about != about_) {
            about_ = about;
            emit aboutChanged();
        }
    }
    static QString version();

signals:
    void aboutChanged();

private:
    bool about_ = false;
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

// "Sign-Up Failed": which sign-up rule was broken, or which vault files a sign-up would
// replace (and then the rules are not what to check).
class signup_error : public tollivar::ui::RefusalContent {
    Q_OBJECT
    Q_PROPERTY(bool aboutTheRules READ aboutTheRules NOTIFY aboutTheRulesChanged)
public:
    using RefusalContent::RefusalContent;

    bool aboutTheRules() const { return aboutTheRules_; }
    void setAboutTheRules(bool rules) {
        if (rules != aboutTheRules_) {
            aboutTheRules_ = rules;
            emit aboutTheRulesChanged();
        }
    }

signals:
    void aboutTheRulesChanged();

private:
    bool aboutTheRules_ = true;
};
