# The viewer's player pane, and libVLC and xcb directly for the bare reference players.
target_link_libraries(${target} PRIVATE tessaro_playback vlc xcb)
