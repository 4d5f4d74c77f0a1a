# Reads the settings of the build (config/quillmoth.json, overridden key by key by the optional
# config/quillmoth.local.json that `make run` writes) and exposes them to C++ as a generated header.
# The page reads the same files in ui/vite.config.ts.

set(QM_CONFIG_FILE "${CMAKE_SOURCE_DIR}/config/quillmoth.json")
set(QM_CONFIG_LOCAL_FILE "${CMAKE_SOURCE_DIR}/config/quillmoth.local.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QM_CONFIG_FILE}")

file(READ "${QM_CONFIG_FILE}" qm_config_json)
set(qm_local_json "{}")
if(EXISTS "${QM_CONFIG_LOCAL_FILE}")
  file(READ "${QM_CONFIG_LOCAL_FILE}" qm_local_json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QM_CONFIG_LOCAL_FILE}")
endif()

function(qm_config_value out key)
  string(JSON value ERROR_VARIABLE missing GET "${qm_local_json}" "${key}")
  if(missing)
    string(JSON value GET "${qm_config_json}" "${key}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

qm_config_value(QM_PRODUCT_NAME productName)
qm_config_value(QM_VERSION version)
qm_config_value(QM_IDENTIFIER identifier)
qm_config_value(QM_BACKEND_URL backendUrl)
qm_config_value(QM_PUBLISHABLE_KEY publishableKey)
qm_config_value(QM_WEB_BASE_URL webBaseUrl)
qm_config_value(QM_UPDATE_PUBLIC_KEY updatePublicKey)
qm_config_value(QM_DEV_SERVER_PORT devServerPort)
qm_config_value(QM_STILL_OWNER_EMAIL stillOwnerEmail)

set(QM_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_config.hpp.in"
               "${QM_GENERATED_DIR}/quillmoth/build_config.hpp" @ONLY)

add_library(qm_build_config INTERFACE)
target_include_directories(qm_build_config INTERFACE "${QM_GENERATED_DIR}")
