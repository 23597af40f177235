#pragma once

#include <QList>
#include <QQuickItem>

namespace tollivar::ui {

// The controls Tab stops at inside scope, in the order Tab visits them: the order the layout
// file gives them, and the rows of a list in the model's order.
QList<QQuickItem*> tabStops(QQuickItem* scope);
// The same for item and what it holds, appended to stops: a screen whose reading order is not
// its items' order puts its parts together with it.
void appendTabStops(QQuickItem* item, QList<QQuickItem*>& stops);

// Where Tab (or Shift+Tab) goes from focused among stops, wrapping around: a row of a list
// that is out of sight is made and brought into sight first. Null where there is no stop.
QQuickItem* nextTabStop(const QList<QQuickItem*>& stops, QQuickItem* focused, bool forward);

} // namespace tollivar::ui
