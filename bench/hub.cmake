# The hub's start-up time, memory and idle CPU (needs an X display with trayer).
mosvel_add_bench(NAME bench_hub SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hub.cpp LIBS Qt6::Core mosvel_testing xcb)
# The plain window bench_hub measures beside the hub.
mosvel_add_bench(NAME bench_hub_plainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hub_plainwindow.cpp LIBS Qt6::Widgets)
add_dependencies(bench_hub bench_hub_plainwindow)
# The plain tray-icon program bench_hub times beside the hub's start.
mosvel_add_bench(NAME bench_hub_plaintray SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hub_plaintray.cpp LIBS Qt6::Widgets)
add_dependencies(bench_hub bench_hub_plaintray)
