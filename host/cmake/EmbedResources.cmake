# Compiles the user interface (the Vite output in <repo>/dist) and the host's own scripts into one
# GResource bundle that is linked into the program as read-only data.
#
# The file list is globbed with CONFIGURE_DEPENDS, so a build notices new or removed assets and
# re-runs the configuration; every asset is also a dependency of the bundle, so a changed asset is
# re-embedded. Without a built user interface a small placeholder page is embedded instead and the
# configuration warns.

find_program(QM_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(QM_UI_DIST_DIR "${CMAKE_SOURCE_DIR}/dist")
set(QM_HOST_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources")

file(GLOB_RECURSE qm_ui_assets CONFIGURE_DEPENDS LIST_DIRECTORIES false
     RELATIVE "${QM_UI_DIST_DIR}" "${QM_UI_DIST_DIR}/*")
list(SORT qm_ui_assets)

if("index.html" IN_LIST qm_ui_assets)
  set(qm_ui_source_dir "${QM_UI_DIST_DIR}")
  set(qm_ui_entries "")
  foreach(asset IN LISTS qm_ui_assets)
    # Formats that are compressed already are stored as they are.
    if(asset MATCHES "\\.(png|jpe?g|webp|gif|woff2?|gz|br|zip)$")
      set(compressed "")
    else()
      set(compressed " compressed=\"true\"")
    endif()
    string(REPLACE "&" "&amp;" escaped "${asset}")
    string(REPLACE "<" "&lt;" escaped "${escaped}")
    string(APPEND qm_ui_entries "    <file${compressed}>${escaped}</file>\n")
  endforeach()
  list(TRANSFORM qm_ui_assets PREPEND "${QM_UI_DIST_DIR}/" OUTPUT_VARIABLE qm_ui_asset_paths)
else()
  message(WARNING
    "The user interface has not been built (no ${QM_UI_DIST_DIR}/index.html): quillmoth will show "
    "a placeholder page. Build the user interface first with `make build` (or `npm run build` in "
    "ui/), then build again.")
  set(qm_ui_source_dir "${QM_HOST_RESOURCE_DIR}")
  set(qm_ui_entries "    <file alias=\"index.html\">fallback-ui/index.html</file>\n")
  set(qm_ui_asset_paths "${QM_HOST_RESOURCE_DIR}/fallback-ui/index.html")
endif()

set(QM_RESOURCE_XML "${CMAKE_CURRENT_BINARY_DIR}/quillmoth.gresource.xml")
set(QM_RESOURCE_BUNDLE "${CMAKE_CURRENT_BINARY_DIR}/quillmoth.gresource")
# Written only when its text changes, so an unchanged list does not rebuild the bundle.
file(CONFIGURE OUTPUT "${QM_RESOURCE_XML}" @ONLY CONTENT [[<?xml version="1.0" encoding="UTF-8"?>
<gresources>
  <gresource prefix="/com/quillmoth/desktop/ui">
@qm_ui_entries@  </gresource>
  <gresource prefix="/com/quillmoth/desktop/host">
    <file alias="bridge.js" compressed="true">quillmoth-host/bridge.js</file>
  </gresource>
</gresources>
]])

add_custom_command(
  OUTPUT "${QM_RESOURCE_BUNDLE}"
  COMMAND "${QM_GLIB_COMPILE_RESOURCES}" "--target=${QM_RESOURCE_BUNDLE}"
          "--sourcedir=${qm_ui_source_dir}" "--sourcedir=${QM_HOST_RESOURCE_DIR}"
          "${QM_RESOURCE_XML}"
  DEPENDS "${QM_RESOURCE_XML}" ${qm_ui_asset_paths}
          "${QM_HOST_RESOURCE_DIR}/quillmoth-host/bridge.js"
  COMMENT "Embedding the user interface assets"
  VERBATIM)

set(QM_RESOURCE_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/resource_bundle.cpp")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/resource_bundle.cpp.in" "${QM_RESOURCE_SOURCE}"
               @ONLY)
set_source_files_properties("${QM_RESOURCE_SOURCE}" PROPERTIES OBJECT_DEPENDS
                                                               "${QM_RESOURCE_BUNDLE}")

# The object includes the bundle with .incbin, which a compiler cache cannot see: compile it
# without the cache so that new assets are never replaced by a stale object.
add_library(qm_host_resources OBJECT "${QM_RESOURCE_SOURCE}")
target_include_directories(qm_host_resources PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
set_target_properties(qm_host_resources PROPERTIES CXX_COMPILER_LAUNCHER "")
target_compile_features(qm_host_resources PRIVATE cxx_std_20)
