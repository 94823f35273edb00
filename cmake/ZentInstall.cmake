# The kit's data in the build tree and the install rules.
#
# An installed kit is one relocatable tree: bin/zentctl and bin/launchtest, lib/ with the
# libraries and the probe plug-ins, include/ with the public headers and the headers they
# include, share/zentkit/ with the data, lib/cmake/zentkit/ with the package config.
# Programs and libraries find each other through $ORIGIN run paths, and zentctl finds its
# data beside its own bin/, so the tree works wherever it is moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZENT_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/zentkit)
set(ZENT_CMAKE_SUBDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zentkit)

# The build tree has the same shape (build/bin, build/lib, build/share/zentkit), so the
# built programs find the data the same way as the installed ones.
file(GLOB_RECURSE ZENT_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/share
  ${PROJECT_SOURCE_DIR}/share/*)
set(ZENT_BUILD_DATA_FILES)
foreach(file IN LISTS ZENT_DATA_FILES)
  set(copy ${CMAKE_BINARY_DIR}/${ZENT_DATA_SUBDIR}/${file})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/share/${file} ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/share/${file}
    VERBATIM)
  list(APPEND ZENT_BUILD_DATA_FILES ${copy})
endforeach()
add_custom_target(zent_share_data ALL DEPENDS ${ZENT_BUILD_DATA_FILES})

function(zent_install_rules)
  set_target_properties(zentplatform dbstore zentapp gtypetessa gtypeorvik PROPERTIES
    INSTALL_RPATH "$ORIGIN")
  set_target_properties(zentctl launchtest PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

  target_include_directories(zentplatform PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  install(TARGETS zentplatform dbstore zentapp EXPORT zentkitTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS zentctl launchtest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    # A Windows folder keeps every DLL beside the programs.
    install(TARGETS gtypetessa gtypeorvik LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    install(TARGETS gtypetessa gtypeorvik LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()

  # The public headers, and the platform and database headers they include.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
  foreach(dir platform dbstore)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir}
      FILES_MATCHING PATTERN "*.h")
  endforeach()

  install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/ DESTINATION ${ZENT_DATA_SUBDIR})

  install(EXPORT zentkitTargets NAMESPACE zentkit:: DESTINATION ${ZENT_CMAKE_SUBDIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zentkitConfig.cmake.in
    ${CMAKE_BINARY_DIR}/zentkitConfig.cmake
    INSTALL_DESTINATION ${ZENT_CMAKE_SUBDIR}
    PATH_VARS ZENT_DATA_SUBDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/zentkitConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/zentkitConfig.cmake
    ${CMAKE_BINARY_DIR}/zentkitConfigVersion.cmake
    DESTINATION ${ZENT_CMAKE_SUBDIR})
endfunction()
