# Installs a build into an empty staging folder and compares its files with the list the
# package is checked against, so a file the package would lose or gain fails the tests.
# cmake -DBUILD=<build folder> -DSTAGE=<staging folder> -DEXPECTED=<list> -P CheckInstalledFiles.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
  RESULT_VARIABLE result
  OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed: ${result}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
list(SORT installed)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "installed files differ from ${EXPECTED}\nmissing: ${missing}\nnot listed: ${extra}")
endif()
file(REMOVE_RECURSE ${STAGE})
