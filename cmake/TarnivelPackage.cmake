# The Debian package, built by `cpack -G DEB` in the build folder. Its
# dependencies come from the binary itself (dpkg-shlibdeps), so the package
# asks for exactly the libraries the program links.
set(CPACK_PACKAGE_NAME tarnivel)
set(CPACK_PACKAGE_VENDOR "The Tarnivel developers")
set(CPACK_PACKAGE_CONTACT "The Tarnivel developers <developers@tarnivel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telephone dialer for a modem that shares the line")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnivel dials your telephone through the modem that shares its line with\n\
a handset or speakerphone. Keep a directory of names and numbers, pick one,\n\
and Tarnivel tells you to lift the handset, has the modem dial, hangs the\n\
modem up and leaves the call to you. It offers Manual Dial, Hangup Modem, a\n\
directory editor, Always on Top, Minimize on Use and a hot caption that\n\
dials from the title bar.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNIVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian wants a copyright file and a changelog in the package's doc folder.
set(doc ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/share/debian/copyright ${doc}/copyright COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/share/debian/changelog.in ${doc}/changelog @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
execute_process(COMMAND ${GZIP_EXECUTABLE} -9nf ${doc}/changelog)
install(FILES ${doc}/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnivel COMPONENT Unspecified)

# cpack packs what is built, as `cmake --install` does, instead of building
# every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
