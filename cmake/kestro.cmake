# Build helpers shared by every folder.

# ---- layers ------------------------------------------------------------------
# The library is built in layers, lowest first: platform, foundation,
# transport, the sdk core (sdk/*.cpp), managers, the handle objects
# (sdk/handles), and the shared object (sdk/exports); the public headers
# (sdk/include) sit below them all. Sources include headers by their path in
# the tree ("transport/message.h"). Each layer compiles against an include
# root of its own, PROJECT_BINARY_DIR/layers/<target>, which holds symbolic
# links to its own folder and to those below it and nothing else: a source
# that includes a header of a layer above does not compile.

# Makes the include root of a target from entries (paths in the source tree:
# a folder, linked whole, or one header) and sets <out> to its path.
function(kestro_include_root out target)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  # Made afresh so that a header removed from the tree is gone here too.
  file(REMOVE_RECURSE ${root})
  foreach(entry ${ARGN})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# kestro_layer(<target> <folder> [RECURSE] [BELOW <layer>])
# A static library of the .cpp files in <folder> (with its subfolders when
# RECURSE, else the header files directly in it are the layer's), tests
# (name_test.cpp) left out, over the layer BELOW it (or the public headers).
function(kestro_layer target folder)
  cmake_parse_arguments(LAYER "RECURSE" "BELOW" "" ${ARGN})
  set(base ${PROJECT_SOURCE_DIR}/${folder})
  if(LAYER_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${base}/*.cpp)
    set(own ${folder})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${base}/*.cpp)
    file(GLOB own CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${base}/*.h)
  endif()
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(LAYER_BELOW)
    get_property(entries GLOBAL PROPERTY KESTRO_LAYER_ENTRIES_${LAYER_BELOW})
  else()
    set(entries sdk/include)
  endif()
  list(APPEND entries ${own})
  set_property(GLOBAL PROPERTY KESTRO_LAYER_ENTRIES_${target} ${entries})
  set_property(GLOBAL APPEND PROPERTY KESTRO_LAYERS ${target})
  set_property(GLOBAL PROPERTY KESTRO_LAYER_OWN_${target} ${own})

  kestro_include_root(root ${target} ${entries})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${root})
  target_compile_definitions(${target} PRIVATE KESTRO_BUILDING_SDK=1)
  if(LAYER_BELOW)
    target_link_libraries(${target} PUBLIC ${LAYER_BELOW})
  else()
    target_link_libraries(${target} PUBLIC kestro_sdk_headers)
  endif()
endfunction()

# ---- version -----------------------------------------------------------------
# The version macros of the public header must be the project's version.
function(kestro_check_header_version header)
  file(STRINGS ${header} lines REGEX "^#define QBX_SDK_VERSION_")
  set(found "")
  foreach(part MAJOR MINOR PATCH TEXT)
    set(value "")
    foreach(line ${lines})
      if(line MATCHES "^#define QBX_SDK_VERSION_${part}[ \t]+\"?([0-9.]+)\"?")
        set(value ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(APPEND found "${value}")
  endforeach()
  set(expected ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION})
  if(NOT found STREQUAL expected)
    string(REPLACE ";" ", " found "${found}")
    string(REPLACE ";" ", " expected "${expected}")
    message(FATAL_ERROR "${header} says version ${found} (major, minor, patch, text); "
                        "project(VERSION) in CMakeLists.txt says ${expected}: make them agree")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()

# ---- install -----------------------------------------------------------------
# The shared object with its SONAME links, the public headers, kestrosdk.pc
# (written at install time, so that `cmake --install --prefix` gets it right)
# and the CMake package KestroSDK with the imported target KestroSDK::KestroSDK.
function(kestro_install_package)
  include(CMakePackageConfigHelpers)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KestroSDK)
  install(TARGETS KestroSDK EXPORT KestroSDKTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sdk/include/*.h)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT KestroSDKTargets NAMESPACE KestroSDK:: DESTINATION ${package_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KestroSDKConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KestroSDKConfig.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestroSDKConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/KestroSDKConfig.cmake ${PROJECT_BINARY_DIR}/KestroSDKConfigVersion.cmake
    DESTINATION ${package_dir})
  install(CODE "
    set(KESTRO_PC_VERSION \"${PROJECT_VERSION}\")
    set(KESTRO_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(KESTRO_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(KESTRO_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/kestrosdk.pc.in\")
    set(KESTRO_PC_OUTPUT \"${PROJECT_BINARY_DIR}/install/kestrosdk.pc\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_pkgconfig.cmake)
endfunction()

# ---- tests -------------------------------------------------------------------
# One GoogleTest executable per folder from the name_test.cpp files beside the
# code; a test may reach any layer. Tests whose suite name ends in "Threaded"
# also run under ThreadSanitizer.
function(kestro_unit_tests name dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE kestro_internal kestro_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120 ENVIRONMENT AVAHI_COMPAT_NOWARN=1)
endfunction()
