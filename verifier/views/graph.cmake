# The graph view (laid out by Graphviz), the model view and their picture exports.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GVC REQUIRED IMPORTED_TARGET GLOBAL libgvc libcgraph)
target_sources(verifier_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GraphLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureExport.cpp
)
target_link_libraries(verifier_views PRIVATE PkgConfig::GVC)
