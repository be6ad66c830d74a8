# SPDX-License-Identifier: MIT
# What the Windows download bundles, with its licences: a licenses folder holding the licence
# texts of every component shipped beside Ambrel.exe and Ambrel's own, and a README.txt that
# names each component's version and the Debian source package it was built from, which is
# where its source is.
#
# The components built from source (Qt, SDL2, oneTBB, libsndfile and its codecs) are recorded
# in the prefix by scripts/windows/build: share/ambrel/licenses/<source package>/ with
# upstream's licence files and debian/copyright, and share/ambrel/components/<source package>
# with one line "name<TAB>version<TAB>source package<TAB>Debian version". The mingw runtime
# comes with the cross compiler: its texts are the copyright files of the Debian packages that
# hold its DLLs (GCC's carries the runtime library exception).

set(_records "${AMBREL_WIN_PREFIX}/share/ambrel")
file(GLOB _components LIST_DIRECTORIES false "${_records}/components/*")
if(NOT _components)
    message(FATAL_ERROR "${AMBREL_WIN_PREFIX} has no licence records of its components: "
        "make it with scripts/windows/build")
endif()

# README.txt's paragraph for each component, in turn.
set(_readme_components "")
foreach(_record IN LISTS _components)
    file(STRINGS "${_record}" _line LIMIT_COUNT 1)
    string(REPLACE "\t" ";" _fields "${_line}")
    list(LENGTH _fields _count)
    if(NOT _count EQUAL 4)
        message(FATAL_ERROR "${_record}: not a component record")
    endif()
    list(GET _fields 0 _name)
    list(GET _fields 1 _version)
    list(GET _fields 2 _source)
    list(GET _fields 3 _debian_version)
    string(APPEND _readme_components "${_name} ${_version}\n    Debian source package ${_source} ${_debian_version}\n"
        "    Licence: licenses\\${_source}\\\n\n")
endforeach()
install(DIRECTORY "${_records}/licenses/" DESTINATION licenses)

# The runtime DLLs deploydlls.cmake takes from the cross compiler's folders, by the Debian
# package that holds each one.
list(GET AMBREL_MINGW_DLL_DIRS 0 _gcc_dll_dir)
list(GET AMBREL_MINGW_DLL_DIRS 1 _pthread_dll_dir)
set(_common_licenses /usr/share/common-licenses)
function(_ambrel_runtime dll folder name)
    file(REAL_PATH "${dll}" _path)
    execute_process(COMMAND dpkg-query -S "${_path}" OUTPUT_VARIABLE _owner RESULT_VARIABLE _failed ERROR_QUIET)
    if(_failed)
        message(FATAL_ERROR "No Debian package holds ${_path}: its licence cannot be shipped")
    endif()
    string(REGEX MATCH "^[^:,]+" _package "${_owner}")
    execute_process(COMMAND dpkg-query -W "-f=\${Version}\t\${source:Package}\t\${source:Version}\t\${Built-Using}"
        "${_package}" OUTPUT_VARIABLE _fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\t" ";" _fields "${_fields}")
    list(GET _fields 0 _binary_version)
    list(GET _fields 1 _source)
    list(GET _fields 2 _source_version)
    list(GET _fields 3 _built_using)
    set(_where "Debian package ${_package} ${_binary_version}, of source package ${_source} ${_source_version}")
    # GCC's cross compilers are built from the GCC sources of Debian's gcc-N package.
    string(REGEX MATCH "^([^ ,]+) \\(= ([^)]+)\\)" _used "${_built_using}")
    if(_used)
        set(_version_of "${CMAKE_MATCH_2}")
        string(APPEND _where ",\n    built from the source package ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    else()
        set(_version_of "${_source_version}")
    endif()
    string(REGEX REPLACE "^[0-9]+:" "" _version "${_version_of}")
    string(REGEX REPLACE "[-+~].*$" "" _version "${_version}")
    install(FILES "/usr/share/doc/${_package}/copyright" DESTINATION "licenses/${folder}"
        RENAME debian-copyright.txt)
    set(_readme_components "${_readme_components}${name} ${_version}\n    ${_where}\n    Licence: licenses\\${folder}\\\n\n"
        PARENT_SCOPE)
endfunction()
_ambrel_runtime("${_pthread_dll_dir}/libwinpthread-1.dll" mingw-w64 "mingw-w64 runtime (winpthreads)")
_ambrel_runtime("${_gcc_dll_dir}/libstdc++-6.dll" gcc-mingw-w64 "GCC runtime (libstdc++, libgcc)")
# libstdc++ and libgcc are under the GPL version 3 with the runtime library exception, which
# the copyright file above holds.
install(FILES "${_common_licenses}/GPL-3" DESTINATION licenses/gcc-mingw-w64 RENAME GPL-3.txt)

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION licenses/Ambrel RENAME LICENSE.txt)

set(_readme "Ambrel ${AMBREL_VERSION_TEXT} for 64-bit Windows

Ambrel is a ${PROJECT_DESCRIPTION}. Start Ambrel.exe: it needs nothing installed.
Ambrel is free software under the MIT licence: licenses\\Ambrel\\LICENSE.txt.

Beside Ambrel.exe are the libraries it loads, each under its own licence, whose texts are in
licenses\\<source package>\\. Each was built for Windows from the Debian source package
named below (with Debian's patches), which is where its source is: on Debian,
\"apt-get source <package>=<version>\", or https://sources.debian.org/src/<package>/<version>/.
The few changes made to them to build them for Windows are in Ambrel's build script,
scripts/windows/build in Ambrel's source.

${_readme_components}")
string(REPLACE "\n" "\r\n" _readme "${_readme}")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/README.txt" "${_readme}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/README.txt" DESTINATION .)
