# Tests of the graph view, the model view and their exports (offscreen platform).
add_executable(views_graph_tests
  ${CMAKE_CURRENT_LIST_DIR}/graph_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graph_picture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graph_view_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/explorer/helpers.cpp
  ${PROJECT_SOURCE_DIR}/tests/model/scratch.cpp
)
target_link_libraries(views_graph_tests PRIVATE verifier_views PkgConfig::GVC Qt6::Test GTest::gtest)
target_compile_definitions(views_graph_tests PRIVATE EXPLORER_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
# Full stack unwinding on allocation, so that the suppressions of leaks inside Graphviz and the font
# libraries match only those libraries' frames.
gtest_discover_tests(views_graph_tests TEST_PREFIX "views." DISCOVERY_TIMEOUT 60
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                     ENVIRONMENT_MODIFICATION
                     "LSAN_OPTIONS=set:suppressions=${CMAKE_CURRENT_LIST_DIR}/graphviz-lsan.supp:fast_unwind_on_malloc=0")

# The screenshot test under a real X server: the graph view and the model view of pick-and-place after
# the witness of "EF[0,40] p22", written into this folder's screenshots/ for a person to look at.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME views.screenshots_xvfb
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1400x900x24" $<TARGET_FILE:views_graph_tests>
                   --gtest_filter=ScreenshotTest.*)
  set_tests_properties(views.screenshots_xvfb PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUVO_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/xvfb-lsan.supp:fast_unwind_on_malloc=0")
endif()
