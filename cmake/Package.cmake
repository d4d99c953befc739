# The Debian package (cpack -G DEB, through scripts/package): the program, its desktop files
# and manual page, installed under /usr. Depends is computed from the shared libraries the
# program links (dpkg-shlibdeps); the database updates for the desktop entry, the file type
# and the icons run from the triggers of the packages that own those databases.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fotoweld)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillfield)
set(CPACK_PACKAGE_CONTACT "Quillfield <fotoweld@quillfield.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge two photographs of the same scene")
set(CPACK_PACKAGE_DESCRIPTION
  "Fotoweld merges two photographs of the same scene, for example to remove
passers-by, to mend a blink in a group shot or to combine two shots. Mark
corresponding points on a primary and a secondary photograph, merge (the
secondary is warped onto the primary), paint where the secondary shows
through, soften the edge and save the result as PNG, BMP, TIFF or JPEG.
Projects are saved as .fotoweld files; fotoweld --export writes the result
of a project without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
