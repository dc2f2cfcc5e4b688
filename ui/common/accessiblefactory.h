// Installs an accessibility factory once, however many objects that need it are made.
#pragma once

#include <QAccessible>

template <QAccessible::InterfaceFactory factory> void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    static_cast<void>(installed);
}
