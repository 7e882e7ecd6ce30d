# The net file reader and the readers of its two side files.
torv_fuzz(fuzz_netfile ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_netfile.cpp engine)
torv_fuzz(fuzz_arctimes ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_arctimes.cpp engine)
torv_fuzz(fuzz_syncfile ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_syncfile.cpp engine)
