# Helpers for the program's libraries. Every include is rooted at src/
# ("platform/Prompts.h", "ui/PushCheckButton.h"); a library names what it
# links, and scripts/check-layers.sh checks that its sources include only the
# folders docs/architecture.md allows it.

# kestiva_library(<name> SOURCES <files...> [LIBS <public libs...>] [PRIVATE_LIBS <libs...>])
function(kestiva_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${K_LIBS} PRIVATE ${K_PRIVATE_LIBS} kestiva_warnings)
endfunction()

# The two libraries of a window folder: <prefix>_core without widgets (what
# the tests link directly) and <prefix>, the windows, which only wire their
# controls to the core.
#   kestiva_window_libraries(kestiva_logger
#     CORE_SOURCES DataLoggerCore.h DataLoggerCore.cpp   CORE_LIBS kestiva_platform_workbook
#     WINDOW_SOURCES DataLoggerWindow.h DataLoggerWindow.cpp   WINDOW_LIBS kestiva_filewindow)
# (the core links kestiva_shared and kestiva_ui_core, the windows kestiva_ui,
# without being told).
function(kestiva_window_libraries prefix)
  cmake_parse_arguments(K "" "" "CORE_SOURCES;CORE_LIBS;WINDOW_SOURCES;WINDOW_LIBS" ${ARGN})
  kestiva_library(${prefix}_core SOURCES ${K_CORE_SOURCES}
    LIBS kestiva_shared kestiva_ui_core ${K_CORE_LIBS})
  kestiva_library(${prefix} SOURCES ${K_WINDOW_SOURCES}
    LIBS ${prefix}_core kestiva_ui Qt6::Widgets ${K_WINDOW_LIBS})
endfunction()
