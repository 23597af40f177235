#pragma once

#include <QList>
#include <QQuickItem>

namespace tollivar::ui {

// The controls Tab stops at inside scope, in the order Tab visits them: the order the layout
// file gives them, and the rows of a list in the model's order.
QList<QQuickItem*> tabStops(QQuickItem* scope);

// Where Tab (or Shift+Tab) goes from focused inside scope, wrapping around: a row of a list
// that is out of sight is made and brought into sight first. Null where scope has no control.
QQuickItem* nextTabStop(QQuickItem* scope, QQuickItem* focused, bool forward);

} // namespace tollivar::ui
