# SPDX-License-Identifier: MIT
# Install-time script: copies into the install folder every DLL that the files in
# AMBREL_DEPLOY_FILES import, and what those import in turn, as found in
# AMBREL_DEPLOY_DIRECTORIES. Windows matches DLL names without regard to case; the folders here
# are on a file system that does not, so names are compared in lower case. With stripping asked
# for (cpack does), the copies lose their symbols too: the mingw runtime ships with them.

cmake_policy(VERSION 3.25)

foreach(dir IN LISTS AMBREL_DEPLOY_DIRECTORIES)
    file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" key)
        if(NOT DEFINED "available_${key}")
            set("available_${key}" "${dll}")
        endif()
    endforeach()
endforeach()

set(pending ${AMBREL_DEPLOY_FILES})
set(deployed)
while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND "${AMBREL_DEPLOY_OBJDUMP}" -p "${file}"
        OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot read the imports of ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" key)
        if(DEFINED "available_${key}" AND NOT key IN_LIST deployed)
            list(APPEND deployed "${key}")
            list(APPEND pending "${available_${key}}")
            file(INSTALL "${available_${key}}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
            if(CMAKE_INSTALL_DO_STRIP)
                get_filename_component(name "${available_${key}}" NAME)
                execute_process(COMMAND "${AMBREL_DEPLOY_STRIP}" --strip-unneeded
                    "${CMAKE_INSTALL_PREFIX}/${name}" COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endif()
    endforeach()
endwhile()
