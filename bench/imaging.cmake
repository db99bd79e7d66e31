# Image adjustment and mono conversion on a full card image.
dv_add_bench(bench_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp LIBS dvimaging)
