# Run by the install: writes the desktop entry for the prefix that the install puts the program
# into (a "cmake --install --prefix" included), its Exec naming the installed program by its
# absolute path, and installs it. Set by the caller: VEMLY_DESKTOP_TEMPLATE (the entry with
# @VEMLY_EXEC@ and @VEMLY_TRY_EXEC@), VEMLY_DESKTOP_BUILT (where the entry is written first),
# VEMLY_BINDIR and VEMLY_DATADIR (the install's bin and data folders).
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
file(WRITE "${VEMLY_DESKTOP_BUILT}" "${entry}")
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES "${VEMLY_DESKTOP_BUILT}")
