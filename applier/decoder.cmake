# The decoding reader: the -lh5- decompressor every byte of APPLIER's input goes through.
add_library(applier_decoder STATIC ${CMAKE_CURRENT_LIST_DIR}/decoding_reader.cpp)
target_include_directories(applier_decoder PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(applier_decoder PUBLIC applier_platform)
