# The seconds measured for the longest tests (tests/test_costs.txt, made by scripts/test-costs.sh from a CI
# log), given to CTest as each test's COST: CTest starts the tests that are ready by their cost, the dearest
# first, and a fresh build folder has none of its own, so a long test could start last and hold the run for
# its length while the other cores idle. The cases of the test programs get theirs when CTest registers them
# (cmake/VexorTestDiscovery.cmake); vexor_apply_test_costs gives theirs to the tests a folder adds itself.

set(VEXOR_TEST_COSTS_FILE ${CMAKE_SOURCE_DIR}/tests/test_costs.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VEXOR_TEST_COSTS_FILE})

# Reads the table once: "<seconds> <test name>" lines, "#" comments.
function(_vexor_test_costs names_var seconds_var)
  get_property(read GLOBAL PROPERTY VEXOR_TEST_COSTS_READ)
  if(NOT read)
    set(names)
    set(seconds)
    if(EXISTS ${VEXOR_TEST_COSTS_FILE})
      file(STRINGS ${VEXOR_TEST_COSTS_FILE} lines REGEX "^[0-9]+ +[^ ]")
      foreach(line IN LISTS lines)
        if(line MATCHES "^([0-9]+) +(.*[^ ]) *$")
          list(APPEND names "${CMAKE_MATCH_2}")
          list(APPEND seconds "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
    set_property(GLOBAL PROPERTY VEXOR_TEST_COST_NAMES "${names}")
    set_property(GLOBAL PROPERTY VEXOR_TEST_COST_SECONDS "${seconds}")
    set_property(GLOBAL PROPERTY VEXOR_TEST_COSTS_READ TRUE)
  endif()
  get_property(names GLOBAL PROPERTY VEXOR_TEST_COST_NAMES)
  get_property(seconds GLOBAL PROPERTY VEXOR_TEST_COST_SECONDS)
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${seconds_var} "${seconds}" PARENT_SCOPE)
endfunction()

# Gives the tests added so far in the calling folder with add_test their measured seconds as COST, and
# puts them at the depth of the test programs' batches (cmake/VexorTestDiscovery.cmake says why): a test that
# does nothing, "<folder>/cost_order", depends on them.
function(vexor_apply_test_costs)
  _vexor_test_costs(names seconds)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    list(FIND names "${test}" index)
    if(index GREATER_EQUAL 0)
      list(GET seconds ${index} cost)
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
  endforeach()
  if(tests)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME ${folder}/cost_order COMMAND ${CMAKE_COMMAND} -E true)
    set_tests_properties(${folder}/cost_order PROPERTIES DEPENDS "${tests}")
  endif()
endfunction()
