# fotoweld_library(<name> [SUBFOLDERS <folders>...] [DEPS <targets>...])
# One static library per source folder: every .cpp in the calling folder and in the
# SUBFOLDERS it names (no others) is part of it, so adding a class needs no edit here.
function(fotoweld_library name)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS;DEPS" ${ARGN})
  set(source_patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(header_patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(folder IN LISTS ARG_SUBFOLDERS)
    list(APPEND source_patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND header_patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${source_patterns})
  file(GLOB headers CONFIGURE_DEPENDS ${header_patterns})
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code is still to come, or headers only.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# fotoweld_test(<name> [WITHOUT_QT_APPLICATION] [DEPS <targets>...])
# One GoogleTest executable per tested folder, from every .cpp in the calling folder.
# Qt tests run on the offscreen platform with a settings folder and a state folder of their own.
# WITHOUT_QT_APPLICATION: plain logic that runs on GoogleTest's own main, with no
# QApplication and no Qt Widgets.
function(fotoweld_test name)
  cmake_parse_arguments(ARG "WITHOUT_QT_APPLICATION" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_WITHOUT_QT_APPLICATION)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${ARG_DEPS})
  else()
    target_link_libraries(${name} PRIVATE fotoweld_test_support ${ARG_DEPS})
  endif()
  target_compile_definitions(${name} PRIVATE
    FOTOWELD_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  set(config_home ${CMAKE_BINARY_DIR}/test-config/${name})
  set(state_home ${CMAKE_BINARY_DIR}/test-state/${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${config_home};XDG_STATE_HOME=${state_home};FOTOWELD_LOG="
      TIMEOUT 300)
endfunction()

# fotoweld_window_test(<name> [DEPS <targets>...] [SOURCES <files>...])
# Like fotoweld_test, for tests of real X11 windows: each test process starts a
# virtual X server of its own (Xvfb) and runs Qt on it through the xcb platform.
function(fotoweld_window_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fotoweld_window_test_support ${ARG_DEPS})
  set(config_home ${CMAKE_BINARY_DIR}/test-config/${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "XDG_CONFIG_HOME=${config_home};FOTOWELD_LOG="
      TIMEOUT 300)
endfunction()
