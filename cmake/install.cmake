# cmake --install: the programs to bin/, the plug-in with its colour set to lib/prismel/ (kestrel
# looks there from its own place), a manual page per program to share/man/man1/.
include(GNUInstallDirs)

foreach(program kestrel prismel-check applier mkupdate lh5pack)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

if(TARGET prismel)
  install(TARGETS prismel LIBRARY DESTINATION lib/prismel)
  install(FILES ${CMAKE_SOURCE_DIR}/hrc/colorset.hrc DESTINATION lib/prismel)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/hrc/ DESTINATION lib/prismel/hrc
          FILES_MATCHING PATTERN "*.hrc" PATTERN "colorset.hrc" EXCLUDE)
endif()
