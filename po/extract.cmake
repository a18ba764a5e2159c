# Extracts every text marked for translation into a translation template:
# the C++ sources (_(), N_() and ngettext()), the window description, the
# desktop entry and the software-centre description.
#   cmake -D SOURCE_DIR=<repository> -D OUTPUT=<file.pot> -P po/extract.cmake
find_program(XGETTEXT xgettext REQUIRED)

file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
list(SORT _sources)

# Locations name the file only, so moving code inside a file changes nothing.
set(_common --from-code=UTF-8 --add-location=file --package-name=dayleaf
            --msgid-bugs-address=https://dayleaf.example.org/issues --output=${OUTPUT})
function(extract)
  execute_process(COMMAND ${XGETTEXT} ${_common} ${ARGN}
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  # The toolkit's rules for its description files come with gettext, which
  # warns that they may be older than the toolkit; that is no fault.
  string(REGEX REPLACE "[^\n]*fallback ITS rule file[^\n]*\n?" "" _err "${_err}")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed: ${_err}")
  endif()
  if(_err)
    message(WARNING "${_err}")
  endif()
endfunction()

extract(--language=C++ --keyword=_ --keyword=N_ --keyword=ngettext:1,2
        --add-comments=TRANSLATORS: ${_sources})
extract(--join-existing --language=Glade data/files/main_window.glade)
extract(--join-existing --language=Desktop data/desktop/dayleaf.desktop)
extract(--join-existing data/desktop/app.dayleaf.Dayleaf.metainfo.xml)

# No creation date: the template changes only when the texts do, so branches
# that refresh it independently merge cleanly.
file(READ "${OUTPUT}" _pot)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" _pot "${_pot}")
file(WRITE "${OUTPUT}" "${_pot}")
