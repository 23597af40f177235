#pragma once

#include "ui/frame/Content.h"

// Contents of the main screen's dialogs; the layout file writes their messages.

// "Entry Error!": the rules of the size and of a new entry, and which one was broken.
class Password_Size_Popup : public tollivar::ui::RefusalContent {
    Q_OBJECT
public:
    using RefusalContent::RefusalContent;
};

// "New Entry Added!".
class Password_Added : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;
};
