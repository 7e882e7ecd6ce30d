# The PNML reader, with the round trip through the writer.
torv_fuzz(fuzz_pnml ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pnml.cpp engine)
