# velcarta_biblioteca(<nombre> PAQUETE <CMake package> OBJETIVOS <targets...>
#                     MODULO <pkg-config module>)
# Makes the imported target velcarta::<nombre> for a library: from the
# library's own CMake package when there is one (vcpkg, MSYS2, newer
# releases), from pkg-config otherwise (Debian's libdeflate and poppler);
# MSVC with vcpkg has no pkg-config.
function(velcarta_biblioteca nombre)
  cmake_parse_arguments(A "" "PAQUETE;MODULO" "OBJETIVOS" ${ARGN})
  set(destino velcarta::${nombre})
  if(TARGET ${destino})
    return()
  endif()
  add_library(${destino} INTERFACE IMPORTED GLOBAL)
  if(A_PAQUETE)
    find_package(${A_PAQUETE} CONFIG QUIET)
    foreach(objetivo IN LISTS A_OBJETIVOS)
      if(TARGET ${objetivo})
        target_link_libraries(${destino} INTERFACE ${objetivo})
        return()
      endif()
    endforeach()
  endif()
  find_package(PkgConfig REQUIRED)
  string(TOUPPER "VELCARTA_PC_${nombre}" prefijo)
  pkg_check_modules(${prefijo} REQUIRED IMPORTED_TARGET GLOBAL ${A_MODULO})
  target_link_libraries(${destino} INTERFACE PkgConfig::${prefijo})
endfunction()
