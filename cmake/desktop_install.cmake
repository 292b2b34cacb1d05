# Installing a window program into the desktop: its desktop entry, written at install time
# so that Exec names the program where it was installed (whatever --prefix was given), and
# its icon as PNG files of the hicolor theme, made at build time from the program's own icon
# resource by tools/program_icons.

set(PROGRAM_ICON_SIZES 32 64 128)

# install_desktop_program(PROGRAM ENTRY_TEMPLATE MODULE ICON_RESOURCE)
function(install_desktop_program program template module icon)
  set(pngs "")
  foreach(size ${PROGRAM_ICON_SIZES})
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${program}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
      COMMAND $<TARGET_FILE:program_icon_png> ${module} ${icon} ${size} ${png}
      DEPENDS program_icon_png
      COMMENT "Drawing the ${size}x${size} icon of ${program}"
      VERBATIM)
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(${program}_icons ALL DEPENDS ${pngs})

  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The entry is written when installing: CMAKE_INSTALL_PREFIX is the --prefix given then.
  install(CODE "
    set(DESKTOP_PROGRAM \"${program}\")
    set(DESKTOP_TEMPLATE \"${template}\")
    set(DESKTOP_OUTPUT_DIR \"${CMAKE_CURRENT_BINARY_DIR}/desktop-entries\")
    set(DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(DESKTOP_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/write_desktop_entry.cmake\")")
endfunction()
