# What a user installs: the program, its manual page, the documentation and
# the example job; and the Debian package made from that by `cpack -G DEB`.
# Tests, benchmarks and the test-job generator stay in the build folder.
# The Windows zip (scripts/build-windows, `cpack -G ZIP`): kavir.exe,
# kavir-ccx.exe and kavir-nastran.exe, README.md with docs/, LICENSE, the
# manual pages as text and the example jobs, all in one folder
# kavir-VERSION-win64. Text files get CR LF line ends on the way, as Windows
# editors expect them.
if(WIN32)
  set(kavir_win_stage ${PROJECT_BINARY_DIR}/windows-docs)
  set(kavir_win_files)
  file(GLOB_RECURSE kavir_win_sources RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/examples/*)
  foreach(rel README.md LICENSE ${kavir_win_sources})
    add_custom_command(
      OUTPUT ${kavir_win_stage}/${rel}
      COMMAND sh -c "mkdir -p \"$(dirname \"$1\")\" && sed 's/\\r*$/\\r/' \"$0\" > \"$1\""
              ${PROJECT_SOURCE_DIR}/${rel} ${kavir_win_stage}/${rel}
      DEPENDS ${PROJECT_SOURCE_DIR}/${rel}
      VERBATIM)
    list(APPEND kavir_win_files ${kavir_win_stage}/${rel})
  endforeach()
  # The manual pages rendered as plain text: no bold or underline by
  # overstriking, which a Windows editor would show as doubled letters.
  foreach(page kavir kavir-ccx kavir-nastran)
    add_custom_command(
      OUTPUT ${kavir_win_stage}/${page}.txt
      COMMAND sh -c "groff -man -Tascii -P-cbu \"$0\" | sed 's/$/\\r/' > \"$1\""
              ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${kavir_win_stage}/${page}.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
      VERBATIM)
    list(APPEND kavir_win_files ${kavir_win_stage}/${page}.txt)
  endforeach()
  add_custom_target(kavir_windows_docs DEPENDS ${kavir_win_files})

  install(TARGETS kavir kavir-ccx kavir-nastran RUNTIME DESTINATION .)
  install(DIRECTORY ${kavir_win_stage}/ DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/example-page.png DESTINATION docs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME kavir)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME kavir-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS kavir kavir-ccx kavir-nastran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages go in gzipped, as Debian keeps its manual pages; -n leaves
# the name and time stamp out of the gzip header so that packages repeat.
find_program(KAVIR_GZIP gzip)
foreach(page kavir kavir-ccx kavir-nastran)
  set(src ${PROJECT_SOURCE_DIR}/docs/${page}.1)
  if(KAVIR_GZIP)
    set(gz ${PROJECT_BINARY_DIR}/${page}.1.gz)
    add_custom_command(
      OUTPUT ${gz}
      COMMAND ${KAVIR_GZIP} -9 -n -c ${src} > ${gz}
      DEPENDS ${src}
      COMMENT "Compressing the manual page ${page}.1"
      VERBATIM)
    add_custom_target(${page}_manpage ALL DEPENDS ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${src} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# share/doc/kavir: README.md with docs/ beside it, so that the README's links
# into docs/ hold; the manual page source is installed as the manual page only.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR} PATTERN *.1 EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The Debian copyright file names the license in the machine-readable form.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright)

# Debian package. Its Depends are the packages of the shared libraries the
# binary links, as dpkg-shlibdeps finds them (needs dpkg-dev and file).
set(KAVIR_DEB_MAINTAINER "KAVIR maintainers <maintainers@users.noreply.c-seed-5a951998.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KAVIR maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lumped-mass multibody model fitted to the modal results of an FE model")
set(CPACK_PACKAGE_DESCRIPTION
    "KAVIR turns the modal results of a finite-element model into a small multibody
model of up to 50 rigid bodies. It fits every body's mass and own moments of
inertia by linear programming (GLPK) so that the lumped model reproduces the
total mass, the first moments, the inertia tensor and the modal masses of the
FE model, and writes a report in German, input files for the MBS program
vorsla, a machine-readable result (JSON) and a result page (HTML).
kavir-ccx makes the job from a CalculiX model: it condenses the model onto
rigid-body masters and writes the FE listings that kavir reads. kavir-nastran
makes it from the DMIG matrices of a Nastran punch file and the grids of the
bulk data, condensed onto master grids.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KAVIR_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
