#pragma once
// The look of every window: the "cosmo" colours on Qt's Fusion style, and
// colour roles chosen per widget through the dynamic property "rol".

#include <string_view>

class QApplication;
class QPushButton;
class QString;
class QWidget;

namespace comun {

inline constexpr char PROPIEDAD_ROL[] = "rol";

namespace cosmo {
inline constexpr char PRIMARY[] = "#2780e3";
inline constexpr char SECONDARY[] = "#7e8081";
inline constexpr char SUCCESS[] = "#3fb618";
inline constexpr char INFO[] = "#9954bb";
inline constexpr char WARNING[] = "#ff7518";
inline constexpr char DANGER[] = "#ff0039";
inline constexpr char LIGHT[] = "#f8f9fa";
inline constexpr char DARK[] = "#373a3c";
inline constexpr char FONDO[] = "#ffffff";
inline constexpr char TEXTO[] = "#373a3c";
}  // namespace cosmo

// The keyboard focus: a 2-pixel ring in this colour around a push button
// (inside its size, so nothing moves), a 1-pixel one in the primary colour
// around a check or radio button.
inline constexpr char COLOR_FOCO[] = "#373a3c";

// Puts the theme and the application font ("Segoe UI" 10) in force for every
// window, present and future.
void aplicar_tema(QApplication& app);

// Gives a widget a colour role ("primary", "danger", ...) and has the style
// draw it again: a property changed at run time is not picked up otherwise.
void poner_rol(QWidget* widget, std::string_view rol);

// A push button with its object name and colour role, as every window makes
// them.
QPushButton* boton(const QString& texto, const char* nombre, const char* rol, QWidget* padre);

}  // namespace comun
