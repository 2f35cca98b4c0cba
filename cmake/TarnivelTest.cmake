# tarnivel_add_test(NAME SOURCES ... [LIBRARIES ...])
# Builds one QtTest executable and registers it with CTest. Every test runs on
# the offscreen platform with a fixed locale, in a folder of its own that also
# serves as its home, temporary and runtime folder, so no test touches a real
# user's files, lock or device.
function(tarnivel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test tarnivel_testsupport ${ARG_LIBRARIES})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
    file(MAKE_DIRECTORY ${work})
    file(CHMOD ${work} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;HOME=${work};TMPDIR=${work};XDG_RUNTIME_DIR=${work}")
endfunction()

# tarnivel_dialingrules_beside()
# A link to the dialing rules module beside the executables of the current
# folder, where the program's lookup finds it first, as it finds the module
# beside build/tarnivel.
function(tarnivel_dialingrules_beside)
    file(CREATE_LINK ${CMAKE_BINARY_DIR}/tarnivel-dialingrules.so
         ${CMAKE_CURRENT_BINARY_DIR}/tarnivel-dialingrules.so SYMBOLIC)
endfunction()
