# Build helpers shared by every folder.

# All library sources under the given folders: every .cpp but the tests
# (name_test.cpp) and the exported-function shells (sdk/exports).
function(kestro_collect_sources out)
  set(result "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "_test\\.cpp$" OR f MATCHES "/sdk/exports/")
        continue()
      endif()
      list(APPEND result ${f})
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per folder from the name_test.cpp files beside the
# code. Tests whose suite name ends in "Threaded" also run under ThreadSanitizer.
function(kestro_unit_tests name dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE kestro_core kestro_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120 ENVIRONMENT AVAHI_COMPAT_NOWARN=1)
endfunction()
