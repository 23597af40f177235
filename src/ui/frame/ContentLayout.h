#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QString>

namespace tollivar::ui {

// How the layout file lays out one content class: the class's name and an object of it.
//     ContentLayout { name: "Welcome"; Welcome { … } }
// The object is not made at load time: each opening of a dialog makes a new one from it.
class ContentLayout : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name_)
    Q_PROPERTY(QQmlComponent* layout MEMBER layout_)
    Q_CLASSINFO("DefaultProperty", "layout")
public:
    using QObject::QObject;

    QString name() const { return name_; }
    QQmlComponent* layout() const { return layout_; }

private:
    QString name_;
    QQmlComponent* layout_ = nullptr;
};

} // namespace tollivar::ui
