# One static library per source folder.
#
#   vexa_folder(<name> [DEPS <folders...>] [QT <components...>] [PARTS <subfolders...>])
#
# builds vexa_<name> from <name>/*.cpp and <name>/<part>/*.cpp for each of PARTS (the headless
# core: Qt Core/Gui/Network only) and, when
# <name>/ui/ holds sources, vexa_<name>_ui from <name>/ui/*.cpp (windows and dialogs, Qt Widgets).
# DEPS names the lower folders this one may use; their ui libraries are linked into ours.
#
# Warnings: the set below on our own code, with g++ or clang. They are errors only where
# VEXA_WERROR is on (CI and the sanitizer preset), so that a newer compiler on a user's machine
# never breaks the build of the run command.
# -Wrestrict: g++ 12 reports false overlaps inside std::string at -O3 (a known compiler fault).
option(VEXA_WERROR "Treat warnings as errors (CI, sanitizer preset)" OFF)
set(VEXA_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override -Wpedantic
    -Wnull-dereference -Wimplicit-fallthrough -Wno-deprecated-declarations)
# g++ finds possible null dereferences only in optimised code (the release preset): a guarded
# pointer read twice, or a path that returns null inlined into a dereference. Read the pointer
# once, or take a reference where it cannot be null.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VEXA_WARNINGS -Wlogical-op -Wduplicated-cond -Wno-restrict)
endif()
if(VEXA_WERROR)
  list(APPEND VEXA_WARNINGS -Werror)
endif()
# A unity build (CMAKE_UNITY_BUILD, CI's presets) includes each test file into a generated one, so
# g++ takes a test fixture in an anonymous namespace for one declared in a header.
set(VEXA_TEST_WARNINGS)
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VEXA_TEST_WARNINGS -Wno-subobject-linkage)
endif()

# Ninja does not send a target through moc again when a file joins its globbed sources (the new
# header is in none of moc's recorded dependencies). When the list changes, the target's moc
# output is dropped at configure time so the next build regenerates it.
function(vexa_refresh_moc target sources)
  string(SHA1 hash "${sources}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
  set(previous "")
  if(EXISTS ${stamp})
    file(READ ${stamp} previous)
  endif()
  if(NOT previous STREQUAL hash)
    file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    file(WRITE ${stamp} ${hash})
  endif()
endfunction()

function(vexa_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;QT;PARTS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(part ${ARG_PARTS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.h)
  endforeach()
  file(GLOB core_sources CONFIGURE_DEPENDS ${patterns})
  file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)

  set(core vexa_${name})
  add_library(${core} STATIC ${core_sources})
  target_include_directories(${core} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${core} PRIVATE ${VEXA_WARNINGS})
  vexa_refresh_moc(${core} "${core_sources}")
  target_link_libraries(${core} PUBLIC Qt6::Core Qt6::Gui)
  foreach(qt ${ARG_QT})
    target_link_libraries(${core} PUBLIC Qt6::${qt})
  endforeach()
  foreach(dep ${ARG_DEPS})
    target_link_libraries(${core} PUBLIC vexa_${dep})
  endforeach()

  if(ui_sources)
    set(ui vexa_${name}_ui)
    add_library(${ui} STATIC ${ui_sources})
    target_compile_options(${ui} PRIVATE ${VEXA_WARNINGS})
    vexa_refresh_moc(${ui} "${ui_sources}")
    target_link_libraries(${ui} PUBLIC ${core} Qt6::Widgets)
    foreach(dep ${ARG_DEPS})
      if(TARGET vexa_${dep}_ui)
        target_link_libraries(${ui} PUBLIC vexa_${dep}_ui)
      endif()
    endforeach()
  endif()
endfunction()

# Registers the GoogleTest cases of `target` with CTest, each carrying the given labels.
# gtest_discover_tests flattens its PROPERTIES into one list, so a list value such as two
# labels would be split into property names; the labels are set by a CTest include file of
# our own instead, over the list of discovered cases, once that list has been read.
function(vexa_discover_tests target)
  set(labels ${ARGN})
  gtest_discover_tests(${target} TEST_LIST ${target}_TESTS
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 60)
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${label_file}
       "if(DEFINED ${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# Tests of one folder: tests/<name>/*.cpp form test_<name> (headless, also run under the
# sanitizers); tests/<name>/ui/*.cpp form test_<name>_ui (offscreen widgets).
function(vexa_folder_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/ui/*.cpp)
  if(core_tests)
    add_executable(test_${name} ${core_tests})
    target_compile_options(test_${name} PRIVATE ${VEXA_WARNINGS} ${VEXA_TEST_WARNINGS})
    target_link_libraries(test_${name} PRIVATE vexa_${name} vexa_test_support ${ARG_LIBS})
    vexa_discover_tests(test_${name} headless ${name})
    set_property(GLOBAL APPEND PROPERTY VEXA_HEADLESS_TESTS test_${name})
  endif()
  if(ui_tests)
    add_executable(test_${name}_ui ${ui_tests})
    target_compile_options(test_${name}_ui PRIVATE ${VEXA_WARNINGS} ${VEXA_TEST_WARNINGS})
    target_link_libraries(test_${name}_ui PRIVATE vexa_${name}_ui vexa_test_support_ui ${ARG_LIBS})
    vexa_discover_tests(test_${name}_ui ui ${name})
  endif()
endfunction()
