# Fails when a text marked for translation is missing from po/dayleaf.pot, so
# that no new text reaches a release without a chance to be translated.
#   cmake -D SOURCE_DIR=<repository> -D WORK_DIR=<scratch directory> -P po/check-template.cmake
cmake_minimum_required(VERSION 3.22)
find_program(MSGCMP msgcmp REQUIRED)
set(_fresh "${WORK_DIR}/dayleaf-fresh.pot")
file(REMOVE "${_fresh}")
execute_process(COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${SOURCE_DIR} -D OUTPUT=${_fresh}
                        -P ${CMAKE_CURRENT_LIST_DIR}/extract.cmake
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "extracting the marked texts failed")
endif()
# Every message of the fresh extraction must be in the committed template;
# nothing is taken as "close enough".
execute_process(COMMAND ${MSGCMP} --use-untranslated --no-fuzzy-matching
                        "${SOURCE_DIR}/po/dayleaf.pot" "${_fresh}"
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  # Name the missing texts themselves, not only their line numbers.
  string(REGEX MATCHALL "dayleaf-fresh\\.pot:[0-9]+:" _places "${_err}")
  set(_missing "")
  foreach(_place ${_places})
    string(REGEX MATCH "[0-9]+" _line "${_place}")
    # msgcmp points at the end of the message: show it from its msgid on.
    execute_process(COMMAND sh -c "head -n ${_line} \"$1\" | tac | sed '/^msgid/q' | tac" sh
                            "${_fresh}"
                    OUTPUT_VARIABLE _msgid)
    string(APPEND _missing "${_msgid}")
  endforeach()
  message(FATAL_ERROR "Missing from po/dayleaf.pot:\n${_missing}\n"
          "po/dayleaf.pot lacks texts marked for translation. Refresh it with\n"
          "    cmake --build build --target pot\n"
          "and commit po/dayleaf.pot.")
endif()
