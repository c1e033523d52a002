# The build's identification, compiled into the foundation library: the build job name and number (set
# by the build pipeline), the product version (the project's VERSION plus the build number) and the
# revision of the sources. Included by common/CMakeLists.txt after the foundation target exists.

set(VEXOR_BUILD_JOB "local/vexor-client/${PROJECT_VERSION}" CACHE STRING "Name of the build job")
set(VEXOR_BUILD_NUMBER "0" CACHE STRING "Number of the build (decimal)")
if(VEXOR_BUILD_JOB MATCHES "[\"\\\\]")
  message(FATAL_ERROR "VEXOR_BUILD_JOB must not hold quotes or backslashes")
endif()
if(NOT VEXOR_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VEXOR_BUILD_NUMBER must be a decimal number")
endif()

set(VEXOR_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(VEXOR_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(VEXOR_VERSION_PATCH ${PROJECT_VERSION_PATCH})
math(EXPR VEXOR_VERSION_BUILD "${VEXOR_BUILD_NUMBER} % 65536")

set(VEXOR_SOURCE_REVISION "0000000000000000000000000000000000000000")
find_program(VEXOR_GIT git)
if(VEXOR_GIT)
  execute_process(COMMAND ${VEXOR_GIT} rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE _vexor_revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _vexor_git_rc)
  if(_vexor_git_rc EQUAL 0 AND _vexor_revision MATCHES "^[0-9a-f]+$")
    string(LENGTH "${_vexor_revision}" _vexor_len)
    if(_vexor_len EQUAL 40)
      set(VEXOR_SOURCE_REVISION ${_vexor_revision})
    endif()
  endif()
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.cpp.in ${CMAKE_BINARY_DIR}/generated/vexor_build_info.cpp @ONLY)
target_sources(foundation PRIVATE ${CMAKE_BINARY_DIR}/generated/vexor_build_info.cpp)
