# Copies the assets folder (fonts, logo) beside the app library, leaving out the npm package.
# Run with -DSOURCE=<assets> -DDESTINATION=<data/assets>.
if(NOT IS_DIRECTORY "${SOURCE}")
  message(WARNING "No assets folder at ${SOURCE}: run scripts/setup.sh")
  return()
endif()
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}"
  PATTERN "node_modules" EXCLUDE
  PATTERN "package.json" EXCLUDE
  PATTERN "package-lock.json" EXCLUDE)
if(NOT EXISTS "${DESTINATION}/fonts")
  message(WARNING "The Jost fonts are missing from ${SOURCE}/fonts: run scripts/setup.sh")
endif()
