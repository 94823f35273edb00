# The include check: every #include of the tree against the layer table (layers.txt),
# run before the platform library, and so before anything else, builds. An include from a
# layer above fails the build with the file and line.
file(GLOB_RECURSE ZENT_LAYER_CHECKED_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false
  ${PROJECT_SOURCE_DIR}/platform/*
  ${PROJECT_SOURCE_DIR}/include/*
  ${PROJECT_SOURCE_DIR}/dbstore/*
  ${PROJECT_SOURCE_DIR}/instlnch/*
  ${PROJECT_SOURCE_DIR}/nms/*
  ${PROJECT_SOURCE_DIR}/snmplib/*
  ${PROJECT_SOURCE_DIR}/plugins/*
  ${PROJECT_SOURCE_DIR}/tools/*
  ${PROJECT_SOURCE_DIR}/tests/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/*.h
  ${PROJECT_SOURCE_DIR}/bench/*.cpp
  ${PROJECT_SOURCE_DIR}/bench/*.h)
list(FILTER ZENT_LAYER_CHECKED_FILES INCLUDE REGEX "\\.(c|cc|cpp|h|hpp)$")

set(ZENT_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
add_custom_command(
  OUTPUT ${ZENT_LAYER_STAMP}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
          --root ${PROJECT_SOURCE_DIR} --layers ${PROJECT_SOURCE_DIR}/cmake/layers.txt
          --stamp ${ZENT_LAYER_STAMP}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${PROJECT_SOURCE_DIR}/cmake/layers.txt
          ${ZENT_LAYER_CHECKED_FILES}
  COMMENT "Checking includes against the layer table"
  VERBATIM)
add_custom_target(zent_check_layers ALL DEPENDS ${ZENT_LAYER_STAMP})
