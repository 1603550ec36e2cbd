# The page of "linkbudget-cli view": OpenLayers and esbuild installed from
# the lock file (npm ci) into the build tree, our script bundled into
# view-page/ beside the executable, as the server looks for it.
find_program(NPM npm REQUIRED)
set(web_src ${PROJECT_SOURCE_DIR}/web)
set(web_build ${PROJECT_BINARY_DIR}/web)
set(page ${PROJECT_BINARY_DIR}/view-page)
file(GLOB page_sources CONFIGURE_DEPENDS ${web_src}/src/*)
add_custom_command(
  OUTPUT ${web_build}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_build}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/package.json
          ${web_src}/package-lock.json ${web_build}/
  COMMAND ${NPM} ci --no-audit --no-fund --prefix ${web_build}
  DEPENDS ${web_src}/package.json ${web_src}/package-lock.json
  COMMENT "Installing the page's packages from web/package-lock.json"
  VERBATIM)
add_custom_command(
  OUTPUT ${page}/index.html ${page}/app.js ${page}/app.css
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${web_build}/node_modules
          ${web_build}/node_modules/.bin/esbuild ${web_src}/src/main.js
          --bundle --minify --format=iife --legal-comments=none
          --outfile=${page}/app.js
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/src/index.html ${page}/
  DEPENDS ${web_build}/node_modules/.package-lock.json ${page_sources}
  COMMENT "Bundling the view's page"
  VERBATIM)
add_custom_target(view-page ALL DEPENDS ${page}/index.html ${page}/app.js
                                        ${page}/app.css)
install(FILES ${page}/index.html ${page}/app.js ${page}/app.css
        DESTINATION ${LINKBUDGET_VIEW_DIR})
