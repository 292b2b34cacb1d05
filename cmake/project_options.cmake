# Warnings and sanitizers applied to every target of the project through one interface library.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
# GCC 12 reports overlaps inside libstdc++'s own string code at -O3 (a known false positive
# of -Wrestrict there); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(project_options INTERFACE -Wno-restrict)
endif()
if(WARNINGS_AS_ERRORS)
  target_compile_options(project_options INTERFACE -Werror)
endif()
# Any finding stops the program, so that it fails its test instead of printing and going on.
if(ENABLE_SANITIZERS)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                    -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()


# A source that is named but not on disk is an error: the configure fails and names every
# missing file, instead of building a program that silently lacks a part.
function(existing_sources out)
  set(found "")
  foreach(src ${ARGN})
    if(IS_ABSOLUTE ${src})
      set(path ${src})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(EXISTS ${path} OR src MATCHES "^\\$<" OR src MATCHES "^${CMAKE_BINARY_DIR}")
      list(APPEND found ${src})
    else()
      message(SEND_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: source ${src} is missing")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# add_project_library(NAME SOURCES... [DEPS libs...])
function(add_project_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  existing_sources(sources ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE project_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform/include ${PROJECT_SOURCE_DIR})
endfunction()

# headless_tests builds every test executable of the in-memory suite (label headless), so
# that a second build, such as the one under the sanitizers, can build just those.
add_custom_target(headless_tests)

# add_project_test(NAME SOURCES... [DEPS libs...] [LABELS labels...])
# One GoogleTest executable; its cases are registered with ctest one by one.
function(add_project_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  existing_sources(sources ${ARG_SOURCES})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main project_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(labels headless)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
  if("headless" IN_LIST labels)
    add_dependencies(headless_tests ${name})
  endif()
endfunction()

# Fuzzing instruments the whole build for coverage and checks memory with AddressSanitizer.
if(BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BUILD_FUZZERS needs clang (CXX=clang++)")
  endif()
  # Undefined behaviour halts a run like a memory error does, so that it counts as a crash.
  # Colour matching loops go without coverage hooks (see the list); a change to the list
  # changes every command line through its digest, so everything is built again.
  set(ignorelist ${PROJECT_SOURCE_DIR}/fuzz/coverage_ignorelist.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ignorelist})
  file(MD5 ${ignorelist} ignorelist_digest)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g -fsanitize-coverage-ignorelist=${ignorelist}
                      -DFUZZ_COVERAGE_IGNORELIST_DIGEST=${ignorelist_digest})
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
