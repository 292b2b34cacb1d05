# Run by `cmake --install`: writes a program's desktop entry from its template with the
# installed program's path, and installs it. Set by the caller: DESKTOP_PROGRAM,
# DESKTOP_TEMPLATE, DESKTOP_OUTPUT_DIR, DESKTOP_BINDIR, DESKTOP_DATADIR.
if(IS_ABSOLUTE "${DESKTOP_BINDIR}")
  set(program "${DESKTOP_BINDIR}/${DESKTOP_PROGRAM}")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${DESKTOP_BINDIR}/${DESKTOP_PROGRAM}")
endif()

# Every string value escapes a backslash as "\\".
string(REPLACE "\\" "\\\\" EXEC_PROGRAM "${program}")

# In Exec, a path holding a reserved character is quoted, with '"', '`', '$' and '\' escaped
# by a backslash inside the quotes; the value's own escaping then doubles each backslash.
# A '%' is doubled so that it is not read as a field code.
if(program MATCHES "[^A-Za-z0-9/._+,=@-]")
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(EXEC_QUOTED "\"${quoted}\"")
else()
  set(EXEC_QUOTED "${program}")
endif()

# One written entry per prefix, so that installs into two prefixes at once never swap them.
string(MD5 prefix_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(written "${DESKTOP_OUTPUT_DIR}/${prefix_key}/${DESKTOP_PROGRAM}.desktop")
configure_file("${DESKTOP_TEMPLATE}" "${written}" @ONLY)
if(IS_ABSOLUTE "${DESKTOP_DATADIR}")
  set(applications "${DESKTOP_DATADIR}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${DESKTOP_DATADIR}/applications")
endif()
file(INSTALL "${written}" DESTINATION "${applications}")
file(REMOVE_RECURSE "${DESKTOP_OUTPUT_DIR}/${prefix_key}")
