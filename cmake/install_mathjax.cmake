# Installs the formula script that scripts/install-deps fetched into
# data/mathjax/, after checking it once more against the checksum pinned in
# scripts/mathjax.pin: downloaded code is never installed unchecked. Without
# the script, pages load it from the web. Runs at install time with
# DAYLEAF_SOURCE_DIR set.
set(_js "${DAYLEAF_SOURCE_DIR}/data/mathjax/tex-svg.js")
if(NOT EXISTS "${_js}")
  message(STATUS "No local formula script (scripts/install-deps fetches it): "
                 "formulas will load it from the web")
  return()
endif()
file(STRINGS "${DAYLEAF_SOURCE_DIR}/scripts/mathjax.pin" _want REGEX "^sha256=")
string(REPLACE "sha256=" "" _want "${_want}")
file(SHA256 "${_js}" _have)
if(NOT _have STREQUAL _want)
  message(FATAL_ERROR "${_js} does not have the checksum of scripts/mathjax.pin: "
                      "remove it and run scripts/install-deps")
endif()
file(INSTALL "${_js}" "${DAYLEAF_SOURCE_DIR}/data/mathjax/LICENSE"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/share/dayleaf/mathjax")
