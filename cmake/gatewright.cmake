# Gatewright, the framework a door is built on, as one library: the objects
# of its rooms (text, platform, console, comm, display, dropfile, framework)
# in libgatewright.a, its public headers under include/gatewright/, a CMake
# package (find_package(Gatewright CONFIG) gives Gatewright::gatewright) and
# gatewright.pc for pkg-config. The order door links the same target.
#
# A door includes <gatewright/...> only. Those headers stand on some of the
# rooms' own headers, which are installed beside them in
# include/gatewright/detail (on the target's include path, so that they find
# each other as they do in the tree); the rooms' Linux implementations
# (posix_*) and their other internals are not installed at all.

set(gatewright_rooms tallimar_text tallimar_platform tallimar_console tallimar_comm
    tallimar_display tallimar_dropfile tallimar_framework)
set(gatewright_objects)
foreach(room ${gatewright_rooms})
  list(APPEND gatewright_objects $<TARGET_OBJECTS:${room}>)
endforeach()
add_library(gatewright STATIC ${gatewright_objects})
add_library(Gatewright::gatewright ALIAS gatewright)
set_target_properties(gatewright PROPERTIES LINKER_LANGUAGE CXX OUTPUT_NAME gatewright)
target_compile_features(gatewright PUBLIC cxx_std_20)
# The lock wait's thread: a door links the threads library too.
target_link_libraries(gatewright INTERFACE Threads::Threads)
# A sanitised build's objects call the sanitisers' runtimes: a door linking
# them links those too.
set(gatewright_pc_link_extra "")
if(TALLIMAR_SANITIZE)
  target_link_options(gatewright INTERFACE -fsanitize=address,undefined)
  set(gatewright_pc_link_extra " -fsanitize=address,undefined")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/gatewright_version.h.in
               ${PROJECT_BINARY_DIR}/include/gatewright/version.h @ONLY)
target_include_directories(gatewright PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/gatewright/detail>)
# The fakes of the testing header, from the tree.
target_include_directories(gatewright PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/tests>)

if(NOT TALLIMAR_TOP_LEVEL)
  return()
endif()

# The library and its pkg-config file are of one architecture: under
# lib/<multiarch> where the compiler names one, as Debian keeps them, so a
# cross build finds the right one.
set(gatewright_libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND CMAKE_LIBRARY_ARCHITECTURE)
  set(gatewright_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

# The rooms' headers that the public ones include (and what they include in
# turn): tests/e2e/test_framework_install.py compiles every installed header
# alone from the installed tree, so a missing one shows there.
set(gatewright_detail_headers
  door.h door_end.h
  comm/serial_kit.h
  console/console_screen.h console/keyboard.h
  display/DISPLAY.h display/text_style.h
  dropfile/caller_record.h dropfile/drop_file_kind.h
  framework/ask.h framework/exit.h framework/input.h framework/run_door.h framework/startup.h
  platform/clock.h platform/command_starter.h platform/debug_log.h platform/environment.h
  platform/file_service.h platform/lock_wait.h platform/program_name.h platform/shell_runner.h
  platform/wait_sources.h platform/waiter.h
  text/dos_error.h text/dos_error_codes.h text/visible_text.h)
set(gatewright_fake_headers
  fake_clock.h fake_environment.h fake_file_service.h fake_keyboard.h fake_script.h
  fake_serial_kit.h fake_shell.h fake_terminal.h fake_waiter.h test_door.h)
set(gatewright_include ${CMAKE_INSTALL_INCLUDEDIR}/gatewright)
foreach(header ${gatewright_detail_headers})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header} DESTINATION ${gatewright_include}/detail/${dir}
          COMPONENT dev)
endforeach()
foreach(header ${gatewright_fake_headers})
  install(FILES ${PROJECT_SOURCE_DIR}/tests/fakes/${header}
          DESTINATION ${gatewright_include}/detail/fakes COMPONENT dev)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/gatewright/ DESTINATION ${gatewright_include}
        COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/gatewright/version.h DESTINATION ${gatewright_include}
        COMPONENT dev)

install(TARGETS gatewright EXPORT GatewrightTargets
        ARCHIVE DESTINATION ${gatewright_libdir} COMPONENT dev)
set(gatewright_cmake_dir ${gatewright_libdir}/cmake/Gatewright)
install(EXPORT GatewrightTargets NAMESPACE Gatewright:: DESTINATION ${gatewright_cmake_dir}
        COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/GatewrightConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/GatewrightConfig.cmake
                              INSTALL_DESTINATION ${gatewright_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/GatewrightConfigVersion.cmake
                                 VERSION ${GATEWRIGHT_VERSION_NUMBERS}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/GatewrightConfig.cmake
              ${PROJECT_BINARY_DIR}/package/GatewrightConfigVersion.cmake
        DESTINATION ${gatewright_cmake_dir} COMPONENT dev)

# pkg-config's file finds the prefix from where it lies, so the same file
# serves a scratch prefix and the package's /usr.
file(RELATIVE_PATH gatewright_pc_up ${CMAKE_INSTALL_PREFIX}/${gatewright_libdir}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" gatewright_pc_up "${gatewright_pc_up}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/gatewright.pc.in ${PROJECT_BINARY_DIR}/package/gatewright.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/gatewright.pc
        DESTINATION ${gatewright_libdir}/pkgconfig COMPONENT dev)
