#pragma once
// A window's part found by its object name, as the GUI tests reach every
// widget they press, fill or read.

#include <gtest/gtest.h>

#include <QLatin1String>
#include <QObject>

namespace pruebas {

// The child `nombre` of `en`, of type T; fails the test (and gives nullptr)
// when there is none.
template <typename T = QObject>
T* hijo(const QObject* en, const char* nombre) {
    T* h = en->findChild<T*>(QLatin1String(nombre));
    EXPECT_NE(h, nullptr) << nombre;
    return h;
}

}  // namespace pruebas
