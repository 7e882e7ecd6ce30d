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
