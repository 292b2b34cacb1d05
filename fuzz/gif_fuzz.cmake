add_fuzz_target(gif_fuzz gif_fuzz.cpp viewer_gif viewer_dib platform_kernel)
