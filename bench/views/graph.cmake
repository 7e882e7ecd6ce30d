# The graph view's picture and layout on generated stores.
add_executable(bench_views_graph ${CMAKE_CURRENT_LIST_DIR}/graph_bench.cpp)
target_link_libraries(bench_views_graph PRIVATE verifier_views benchmark::benchmark)
