#pragma once

#include "ui/frame/Dialog.h"

#include <QMetaObject>

#include <vector>

// Every dialog of the program, each look with the content class laid out in it, so that every
// dialog can be walked (the geometry and accessibility tests open each one). It names every
// content class, so it stands above them all.
namespace tollivar::ui::looks {

struct Entry {
    const DialogLook* look;
    // The content class laid out in it.
    const QMetaObject* content;
};

// Every look with its content class.
const std::vector<Entry>& all();

} // namespace tollivar::ui::looks
