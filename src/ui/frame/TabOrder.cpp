#include "ui/frame/TabOrder.h"

namespace tollivar::ui {

namespace {

bool inherits(const QObject* object, const char* className) {
    return object != nullptr && object->inherits(className);
}

// A list or grid view makes only the rows in sight; the rows' order is the model's, whatever
// order their items were made in.
bool isItemView(const QQuickItem* item) {
    return inherits(item, "QQuickItemView");
}

QQuickItem* rowAt(QQuickItem* view, int index) {
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                              Q_ARG(int, index));
    return row;
}

void collect(QQuickItem* item, QList<QQuickItem*>& stops);

// The rows of a view, in the model's order; a row not made yet is made by scrolling to it.
void collectRows(QQuickItem* view, QList<QQuickItem*>& stops) {
    QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
    const int count = view->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        if (QQuickItem* row = rowAt(view, i)) {
            collect(row, stops);
        }
    }
    // Whatever else the view holds (headers, footers, scroll bars) comes after its rows.
    for (QQuickItem* child : view->childItems()) {
        if (child != content) {
            collect(child, stops);
        }
    }
}

void collect(QQuickItem* item, QList<QQuickItem*>& stops) {
    if (!item->isVisible() || !item->isEnabled()) {
        return;
    }
    if (item->activeFocusOnTab()) {
        stops.append(item);
        // A control is one stop, whatever items it is made of.
        return;
    }
    if (isItemView(item)) {
        collectRows(item, stops);
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, stops);
    }
}

// The view the item is a row of, and the row's index; null when it is in none.
QQuickItem* viewOf(QQuickItem* item, int& index) {
    for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        QQuickItem* parent = at->parentItem();
        QQuickItem* view = parent != nullptr ? parent->parentItem() : nullptr;
        if (isItemView(view) && view->property("contentItem").value<QQuickItem*>() == parent) {
            // Not every row names its index: the view says which row lies where.
            int found = -1;
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, found),
                                      Q_ARG(qreal, at->x() + at->width() / 2),
                                      Q_ARG(qreal, at->y() + at->height() / 2));
            index = found;
            return found >= 0 ? view : nullptr;
        }
    }
    return nullptr;
}

void positionAt(QQuickItem* view, int index) {
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, 2 /* ListView.Contain */));
}

// The first (or last) stop of a row of the view, made and brought into sight for it.
QQuickItem* stopInRow(QQuickItem* view, int index, bool first) {
    if (rowAt(view, index) == nullptr) {
        positionAt(view, index);
    }
    QQuickItem* row = rowAt(view, index);
    if (row == nullptr) {
        return nullptr;
    }
    if (row->activeFocusOnTab()) {
        return row;
    }
    const QList<QQuickItem*> inside = tabStops(row);
    return inside.isEmpty() ? nullptr : first ? inside.front() : inside.back();
}

} // namespace

QList<QQuickItem*> tabStops(QQuickItem* scope) {
    QList<QQuickItem*> stops;
    if (scope != nullptr) {
        for (QQuickItem* child : scope->childItems()) {
            collect(child, stops);
        }
    }
    return stops;
}

void appendTabStops(QQuickItem* item, QList<QQuickItem*>& stops) {
    if (item != nullptr) {
        collect(item, stops);
    }
}

QQuickItem* nextTabStop(const QList<QQuickItem*>& stops, QQuickItem* focused, bool forward) {
    if (stops.isEmpty()) {
        return nullptr;
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (stops[i] == focused || stops[i]->isAncestorOf(focused)) {
            at = i;
            break;
        }
    }
    QQuickItem* next = nullptr;
    int row = 0;
    QQuickItem* fromView = at >= 0 ? viewOf(stops[at], row) : nullptr;
    // Within a view Tab goes to the row next to the focused one, made and brought into sight.
    if (fromView != nullptr) {
        const int wanted = row + (forward ? 1 : -1);
        int beside = 0;
        const qsizetype besideAt = forward ? at + 1 : at - 1;
        const bool lastMade =
            besideAt < 0 || besideAt >= stops.size() || viewOf(stops[besideAt], beside) != fromView;
        if (lastMade && wanted >= 0 && wanted < fromView->property("count").toInt()) {
            next = stopInRow(fromView, wanted, forward);
        }
    }
    if (next == nullptr) {
        const qsizetype count = stops.size();
        const qsizetype index =
            at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
        next = stops[index];
        // A view entered from outside starts at its first row, or its last going back.
        if (QQuickItem* view = viewOf(next, row); view != nullptr && view != fromView) {
            const int first = forward ? 0 : view->property("count").toInt() - 1;
            if (row != first) {
                if (QQuickItem* start = stopInRow(view, first, forward)) {
                    next = start;
                }
            }
        }
    }
    if (QQuickItem* view = viewOf(next, row)) {
        positionAt(view, row);
    }
    return next;
}

} // namespace tollivar::ui
