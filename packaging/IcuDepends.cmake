# Read by CPack as it makes the package: adds to Depends the package of the ICU that the
# build used, which the engine loads with dlopen. Each ICU library that the build links to
# (libicuuc.so) must lead to a real file of the headers' major version (libicuuc.so.72.1),
# dpkg names the package that owns that file (libicu72), and that package's shlibs line for
# the soname gives the dependency, as dpkg-shlibdeps would had the programs linked it.
set(major ${CPACK_TOLLIVAR_ICU_MAJOR})
set(icu_depends)
foreach(library IN LISTS CPACK_TOLLIVAR_ICU_LIBRARIES)
    file(REAL_PATH ${library} real)
    get_filename_component(name ${library} NAME_WE)
    get_filename_component(real_name ${real} NAME)
    if(NOT real_name MATCHES "^${name}\\.so\\.${major}(\\.|$)")
        message(FATAL_ERROR "The ICU headers are of version ${major}, but the build links to "
            "${library}, which is ${real}: the engine would load ${name}.so.${major}")
    endif()
    execute_process(COMMAND dpkg-query --search ${real}
        OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    string(REGEX MATCH "^[^:,\n]+" owner "${owner}")
    if(NOT status EQUAL 0 OR NOT owner)
        message(FATAL_ERROR "No Debian package owns ${real}, so the package cannot depend "
            "on the ICU that the build used; install Debian's libicu-dev")
    endif()
    execute_process(COMMAND dpkg-query --control-show ${owner} shlibs
        OUTPUT_VARIABLE shlibs ERROR_QUIET)
    if(NOT shlibs MATCHES "(^|\n)${name} ${major} ([^\n]+)")
        message(FATAL_ERROR "${owner} owns ${real}, but its shlibs file has no line for "
            "${name}.so.${major}")
    endif()
    list(APPEND icu_depends "${CMAKE_MATCH_2}")
endforeach()
if(NOT icu_depends)
    message(FATAL_ERROR "The build names no ICU library to depend on")
endif()
list(REMOVE_DUPLICATES icu_depends)
list(JOIN icu_depends ", " icu_depends)
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ")
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${icu_depends}")
