# Writes the desktop entry at install time, once the prefix is known.
# Needs TILVEX_DESKTOP_TEMPLATE, TILVEX_DESKTOP_FILE and TILVEX_PROGRAM (the
# last two relative to the prefix, or absolute).

foreach(var TILVEX_DESKTOP_FILE TILVEX_PROGRAM)
    if(NOT IS_ABSOLUTE "${${var}}")
        set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
    endif()
endforeach()

# A quoted Exec argument escapes \ " ` $ with a backslash, and the entry's
# own string escaping then doubles every backslash; % starts a field code.
set(exec "${TILVEX_PROGRAM}")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
string(REPLACE "\"" "\\\\\"" exec "${exec}")
string(REPLACE "`" "\\\\`" exec "${exec}")
string(REPLACE "$" "\\\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(TILVEX_EXEC "\"${exec}\"")

set(entry "$ENV{DESTDIR}${TILVEX_DESKTOP_FILE}")
message(STATUS "Installing: ${entry}")
configure_file("${TILVEX_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
