# Run by the install: writes the desktop entry for the prefix that the install puts the program
# into (a "cmake --install --prefix" included), its Exec naming the installed program by its
# absolute path, straight into the install's applications folder (under DESTDIR where it is set,
# as every installed file), so that the install writes nothing into the build folder: a build
# folder the user cannot write, and two installs from one build into two prefixes, each get
# their own entry. Set by the caller: VEMLY_DESKTOP_TEMPLATE (the entry with @VEMLY_EXEC@ and
# @VEMLY_TRY_EXEC@), VEMLY_BINDIR and VEMLY_DATADIR (the install's bin and data folders).
foreach(folder IN ITEMS BINDIR DATADIR)
    if(IS_ABSOLUTE "${VEMLY_${folder}}")
        set(${folder} "${VEMLY_${folder}}")
    else()
        set(${folder} "${CMAKE_INSTALL_PREFIX}/${VEMLY_${folder}}")
    endif()
endforeach()
set(program "${BINDIR}/vemly")

# Exec holds the path as one quoted argument: inside the quotes '"', '`', '$' and '\' take a
# backslash, '%' is doubled (no field code), and then, as in every value of the entry, each
# backslash is written twice.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(special IN ITEMS "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\\" "\\\\" try_exec "${program}")

file(READ "${VEMLY_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@VEMLY_EXEC@" "${exec}" entry "${entry}")
string(REPLACE "@VEMLY_TRY_EXEC@" "${try_exec}" entry "${entry}")
set(installed "${DATADIR}/applications/vemly.desktop")
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    set(installed "$ENV{DESTDIR}${installed}")
endif()
message(STATUS "Installing: ${installed}")
get_filename_component(applications "${installed}" DIRECTORY)
file(MAKE_DIRECTORY "${applications}")
file(WRITE "${installed}" "${entry}")
# Readable by every user whatever the umask, as the install's other files are.
file(CHMOD "${installed}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
