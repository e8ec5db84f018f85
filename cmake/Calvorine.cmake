# calvo_add_subfolders([FOLDER]): add_subdirectory for every folder inside FOLDER (default: the
# current folder) that has a CMakeLists.txt; a folder without one is searched the same way
# (tests/unit/browser/core). A folder that holds C++ sources but no CMakeLists.txt is an
# error, so that none is left out without a word; others (data, a Python cache) are passed over.
function(calvo_add_subfolders)
  set(parent ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 0)
    set(parent ${parent}/${ARGV0})
  endif()
  file(GLOB dirs LIST_DIRECTORIES true ${parent}/*)
  foreach(dir ${dirs})
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    elseif(IS_DIRECTORY ${dir})
      file(GLOB sources ${dir}/*.cpp ${dir}/*.h)
      if(sources)
        message(FATAL_ERROR "${dir} holds C++ sources but no CMakeLists.txt")
      endif()
      file(RELATIVE_PATH below ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
      calvo_add_subfolders(${below})
    endif()
  endforeach()
endfunction()

# What calvo_program and calvo_library build is production code: a warning there is an error
# (-Werror); test code only warns.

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
  target_compile_options(${target}_lib PRIVATE -Werror)
  target_compile_options(${target} PRIVATE -Werror)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${dosname} SUFFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${ARG_INSTALL_DIR})
  if(NOT CALVO_SANITIZE)
    # The C++ run time linked in, only what is used of it: no shared library to load,
    # relocate and keep resident.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()

# calvo_library(TARGET [LIBS ...] [PUBLIC_INCLUDE DIR]): every .cpp below the current folder.
# Its users include its headers from the folder, or only from DIR when that is given (the
# folder's other headers are then the library's own).
function(calvo_library target)
  cmake_parse_arguments(ARG "" "PUBLIC_INCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${target} PUBLIC ${ARG_PUBLIC_INCLUDE} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Werror)
endfunction()

# calvo_test_code(TARGET): what every target of test code shares. It may include the layer's
# own headers (calvo_platform_internals: the test hooks, the parts the layer is built of). It
# is compiled without optimisation (the code under test keeps its own level): at -O2 a file of
# end-to-end tests took three times as long to compile, for tests that mostly wait for the
# programs they run.
# GoogleTest and the standard headers the tests share come precompiled from calvo_testsupport
# (tests/support); a precompiled header is used only where the macros it was made with are
# defined alike, hence the same definitions everywhere.
set(CALVO_TESTBIN_DIR ${CMAKE_BINARY_DIR}/testbin)
function(calvo_test_code target)
  target_link_libraries(${target} PRIVATE calvo_platform_internals)
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE CALVO_DIST_DIR="${CALVO_DIST_DIR}"
                             CALVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CALVO_TESTBIN_DIR="${CALVO_TESTBIN_DIR}")
endfunction()

# calvo_test(NAME SOURCES... LIBS ...): one GoogleTest binary registered with CTest.
function(calvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  calvo_test_code(${name})
  target_precompile_headers(${name} REUSE_FROM calvo_testsupport)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
