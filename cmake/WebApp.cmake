# The browser build's outputs: fletch.js/.wasm/.data and our page in FLETCH_WEB_SITE (what
# `make serve-web` serves), and fletch_node.js, the headless mode for node with the real file
# system (the tests compare its log with the native binary's).

set(FLETCH_WEB_SITE ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Folder the browser build is written to")
set(web_dir ${CMAKE_SOURCE_DIR}/platform/web)
set(font_dir /usr/share/fonts/truetype/dejavu)
set(icon_font /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)

set_target_properties(fletch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FLETCH_WEB_SITE})
# Content, generated sounds and the fonts are packed into fletch.data at the paths the game
# looks in (the page's start-up script points the content lookup there). Paths are quoted in
# the SHELL: forms, which split on spaces, so a clone's path may hold one.
target_link_options(fletch PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS
  # SDL's audio and timers call these from JavaScript (a file: the names start with a dollar).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library-funcs.json
  "SHELL:--pre-js \"${web_dir}/content.js\"" "SHELL:--pre-js \"${web_dir}/storage.js\""
  "SHELL:--preload-file \"${FLETCH_CONTENT_DIR}@/content\"" "SHELL:--exclude-file \"*/desktop/*\""
  "SHELL:--preload-file \"${FLETCH_GENERATED_DIR}@/generated\""
  "SHELL:--preload-file \"${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf\""
  "SHELL:--preload-file \"${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf\""
  "SHELL:--preload-file \"${icon_font}@${icon_font}\"")
file(GLOB_RECURSE web_packed CONFIGURE_DEPENDS ${FLETCH_CONTENT_DIR}/*)
set_property(TARGET fletch APPEND PROPERTY LINK_DEPENDS
  ${web_packed} ${web_dir}/content.js ${web_dir}/storage.js ${FLETCH_GENERATED_DIR}/sounds/sounds.json)

add_custom_command(OUTPUT ${FLETCH_WEB_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/index.html ${FLETCH_WEB_SITE}/index.html
  DEPENDS ${web_dir}/index.html)
# The fonts packed into fletch.data travel with their notices and licences.
add_custom_command(OUTPUT ${FLETCH_WEB_SITE}/copyright.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/copyright ${FLETCH_WEB_SITE}/copyright.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/copyright)
add_custom_target(web_page ALL DEPENDS ${FLETCH_WEB_SITE}/index.html ${FLETCH_WEB_SITE}/copyright.txt)

add_executable(fletch_node main.cpp)
target_link_libraries(fletch_node PRIVATE fletch_app)
target_link_options(fletch_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  "SHELL:--pre-js \"${web_dir}/node-env.js\"")
set_property(TARGET fletch_node APPEND PROPERTY LINK_DEPENDS ${web_dir}/node-env.js)
fletch_defaults(fletch_node)
add_dependencies(fletch_node generated_sounds)
