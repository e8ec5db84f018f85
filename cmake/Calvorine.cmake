# calvo_program(TARGET DOSNAME [LIBS ...] [OUTPUT_DIR DIR INSTALL_DIR DIR])
# Builds the program of the current folder: every .cpp except main.cpp goes into the
# library TARGET_lib (which the unit tests link), main.cpp into the executable, which is
# written to the distribution directory under its DOS name (or to OUTPUT_DIR) and installed
# with the distribution (or into INSTALL_DIR below the prefix).
function(calvo_program target dosname)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;INSTALL_DIR" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CALVO_DIST_DIR})
  endif()
  if(NOT ARG_INSTALL_DIR)
    set(ARG_INSTALL_DIR ${CALVO_INSTALL_DIST})
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(main ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  list(REMOVE_ITEM sources ${main})
  add_library(${target}_lib STATIC ${sources})
  target_include_directories(${target}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target}_lib PUBLIC ${ARG_LIBS})
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE ${target}_lib)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${dosname} SUFFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${ARG_INSTALL_DIR})
  if(NOT CALVO_SANITIZE)
    # The C++ run time linked in, only what is used of it: no shared library to load,
    # relocate and keep resident.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()

# calvo_library(TARGET [LIBS ...]): every .cpp below the current folder.
function(calvo_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# calvo_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with CTest.
function(calvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE CALVO_DIST_DIR="${CALVO_DIST_DIR}"
                             CALVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
