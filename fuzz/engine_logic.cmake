torv_fuzz(fuzz_predicate ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_predicate.cpp engine)
