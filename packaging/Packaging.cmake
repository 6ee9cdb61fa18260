# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts on a machine, and the Debian and RPM packages made of exactly that
# (`cpack` in the build folder). The program goes in bin/ (src/CMakeLists.txt); other parts add
# their own install rules and join the packages by that alone.
#
# The lab's question files live in BRAVIKON_DATA_DIR, which no package owns: the maintainer scripts
# make it and copy the samples into it while it holds no question file, and nothing ever changes a
# file in it afterwards. The menu entry starts the game there.

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(BRAVIKON_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/bravikon)
# Where the packages put the samples and where version 1.0.0 kept the questions, as seen on the
# machine the package is installed on.
set(BRAVIKON_SAMPLES_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bravikon/samples)
set(BRAVIKON_OLD_QUESTIONS_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bravikon/questions)

set(pkg ${CMAKE_CURRENT_LIST_DIR})
set(out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${out})

# ---- desktop integration --------------------------------------------------------------------------
configure_file(${pkg}/bravikon.desktop.in ${out}/bravikon.desktop @ONLY)
install(FILES ${out}/bravikon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/org.example.Bravikon.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/bravikon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME bravikon.png)
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/samples)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bravikon/samples
          FILES_MATCHING PATTERN "*.txt" PATTERN "*.bmp" PATTERN "*.ico" PATTERN "*.wmf" PATTERN "*.emf"
                         PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.jpeg" PATTERN "*.gif")
endif()

# ---- the journal's collector ---------------------------------------------------------------------
# A service per teacher that takes records out of the drop box (systemctl enable --now
# bravikon-journal-collect@LOGIN); nothing runs until the administrator enables it.
if(TARGET bravikon-journal)
  install(FILES ${pkg}/bravikon-journal-collect@.service DESTINATION lib/systemd/system)
endif()

# ---- manual pages, changelog, copyright -----------------------------------------------------------
# The changelog's newest entry must be this version: a release gets its entry before its packages.
file(STRINGS ${pkg}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^bravikon \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not for version ${PROJECT_VERSION}; add one")
endif()
# A manual page for every program installed.
set(manuals bravikon.1)
if(TARGET bravikon-editor)
  list(APPEND manuals bravikon-editor.1)
endif()
if(TARGET bravikon-journal)
  list(APPEND manuals bravikon-journal.1)
endif()
set(gzipped)
foreach(doc ${manuals} changelog)
  if(doc STREQUAL changelog)
    configure_file(${pkg}/${doc} ${out}/${doc} COPYONLY)
  else()
    configure_file(${pkg}/${doc} ${out}/${doc} @ONLY)
    install(FILES ${out}/${doc}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  add_custom_command(OUTPUT ${out}/${doc}.gz
                     COMMAND gzip -9nkf ${out}/${doc}
                     DEPENDS ${out}/${doc}
                     COMMENT "Compressing ${doc}")
  list(APPEND gzipped ${out}/${doc}.gz)
endforeach()
add_custom_target(bravikon_documents ALL DEPENDS ${gzipped})
install(FILES ${out}/changelog.gz ${pkg}/copyright DESTINATION ${BRAVIKON_PACKAGE_DOCDIR})

# ---- maintainer scripts ---------------------------------------------------------------------------
# One shell fragment seeds the data folder for both package formats.
configure_file(${pkg}/data-folder.sh ${out}/data-folder.sh @ONLY)
file(READ ${out}/data-folder.sh BRAVIKON_DATA_FOLDER_FUNCTIONS)
foreach(script deb/preinst deb/postinst deb/postrm rpm/post rpm/postun)
  configure_file(${pkg}/${script} ${out}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

# ---- packages -------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
find_program(BRAVIKON_RPMBUILD rpmbuild)
if(BRAVIKON_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_PACKAGE_NAME bravikon)
set(CPACK_PACKAGE_VENDOR "Bravikon")
set(CPACK_PACKAGE_CONTACT "Bravikon maintainers <bravikon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics quiz for school computer labs")
# Lines of at most 80 characters, as they appear in the package managers.
set(CPACK_PACKAGE_DESCRIPTION "\
A pupil answers up to fifteen multiple-choice physics questions in a row and
climbs a ladder of school grades from 1- to 5+, with three one-time helps.
The teacher writes the question files in plain text; the game reads them from
the lab's question folder, from the current folder, or from a shared folder on
the teacher's computer, one folder per grade. All texts on screen are Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/bravikon")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries are found by dpkg-shlibdeps; fonts are not libraries: the windows' own, and the
# PostScript fonts without which libwmf draws no metafile at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The journal's index needs Qt's SQLite driver, a plugin dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-dejavu-core, fonts-urw-base35, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${out}/deb/preinst ${out}/deb/postinst ${out}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "GPL-3.0-or-later")
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_URL ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${out}/rpm/post)
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${out}/rpm/postun)
# Folders that belong to the distribution's own packages, not to this one.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/lib/systemd /usr/lib/systemd/system /usr/share/applications /usr/share/icons /usr/share/icons/hicolor /usr/share/man /usr/share/man/man1
    /usr/share/metainfo)
foreach(size 16 32 48 64 128 256)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()

include(CPack)
