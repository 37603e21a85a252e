# wxWidgets 3.2 (GTK 3) for the user-interface targets, the program `marvix`, the test control
# client `mvxctl` and the user-interface tests.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview aui xrc html adv core xml net base)
# The web view and the web engine under it (some 100 libraries) are linked only by the module
# marvix_web, which the program loads when the first summary window needs a viewer: the program
# and the shell library link wx without them.
set(marvix_wx_libs ${wxWidgets_LIBRARIES})
list(FILTER marvix_wx_libs EXCLUDE REGEX "webview")
set(marvix_wx_webview_libs ${wxWidgets_LIBRARIES})
list(FILTER marvix_wx_webview_libs INCLUDE REGEX "webview")
add_library(marvix_wx INTERFACE)
target_include_directories(marvix_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(marvix_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(marvix_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(marvix_wx INTERFACE ${marvix_wx_libs})

# The private folder, the instance socket and its client: plain POSIX, no wx. The program serves
# the socket; mvxctl and the user-interface tests are its clients.
add_library(ctlclient STATIC ${CMAKE_SOURCE_DIR}/Platform/Wx/ctl/ctlclient.cpp)
target_link_libraries(ctlclient PUBLIC foundation)

# Called after the shell library exists.
macro(marvix_program)
  # The summary window's web engine: a module beside the program (Wx/wxwebeng.h), loaded by path
  # from the program's own folder. It stands on the wx libraries the program has loaded and knows
  # nothing else of the program.
  add_library(marvix_web MODULE ${CMAKE_SOURCE_DIR}/Platform/Wx/web/wxwebmod.cpp)
  target_include_directories(marvix_web PRIVATE ${CMAKE_SOURCE_DIR}/Platform)
  target_link_libraries(marvix_web PRIVATE marvix_wx ${marvix_wx_webview_libs} ${CMAKE_DL_LIBS})
  set_target_properties(marvix_web PROPERTIES OUTPUT_NAME marvix_web PREFIX "lib"
                                              LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                              CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_executable(marvix ${CMAKE_SOURCE_DIR}/Packages/App/main/marvixmain.cpp)
  add_dependencies(marvix marvix_web)
  target_link_libraries(marvix PRIVATE shell)
  target_precompile_headers(marvix REUSE_FROM shell)
  set_target_properties(marvix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The program finds its bundles and string file in its own folder.
  add_custom_command(TARGET marvix POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${bundle_outputs} ${CMAKE_BINARY_DIR}
    VERBATIM)
  add_dependencies(marvix bundles)

  add_executable(mvxctl ${CMAKE_SOURCE_DIR}/Platform/Wx/ctl/mvxctl.cpp)
  target_link_libraries(mvxctl PRIVATE ctlclient)
  set_target_properties(mvxctl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # User-interface tests: start the real program under Xvfb and drive it through mvxctl's client.
  add_executable(ui_tests ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/ui_test.cpp)
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uihandover_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uitvmouse_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiframe_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uidesk_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uicatalogue_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uidimview_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiderived_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uisummary_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiwindows_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiitems_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiprint_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiprintsetup_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uimap_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uitprint_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uifind_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uisaveas_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uilang_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uidimdef_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uichart_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiqview_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uifaults_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiqviewcmd_test.cpp
                                  ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uichartcmd_test.cpp)
  # The build command on the sample extract, checked against the generator's records; a data-file
  # definition saved and its codes scanned on a drop.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uibuild_test.cpp)
  # The build command on a query edited in the query view.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiquerybuild_test.cpp)
  # Save extract on the sample extract: the field dialog, an SPSS program run by pspp, a subset.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uisaveext_test.cpp)
  # The builder commands of an extract: recode and band through their dialogs.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uifieldcmd_test.cpp)
  # The builder bar: its rows, the weight, derived, find and delete commands, fields dragged onto
  # the table and query views and built.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uibbar_test.cpp)
  # The builder's field list of the sample extract: search, field texts, choice.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiattr_test.cpp)
  # Every enabled menu command of each window kind, run once: none may do nothing.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiwalk_test.cpp)
  # A first-time user's walk: a folder named beyond ASCII, Print after an extract's window.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiuserwalk_test.cpp)
  # Decimals from the View menu and those of built statistics; summary windows after a dimension
  # is dragged away; a build definition file opened as a document.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uidecimals_test.cpp)
  # Changes committed at the end of each command: kills right after commands and during commits.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uicommit_test.cpp)
  # Under a window manager with real keys, clicks and boxes: Exit after a build, a file that is no
  # table opened, Copy without cells, starts without toolkit complaints.
  target_sources(ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/uiexit_test.cpp)
  target_link_libraries(ui_tests PRIVATE extractgen)
  target_link_libraries(ui_tests PRIVATE testsupport ctlclient marvix_wx)
  # The tests' resource folder: the English bundle and a second language whose texts differ.
  set(ui_res ${CMAKE_BINARY_DIR}/uitest-resources)
  set(ui_fra ${CMAKE_BINARY_DIR}/uitest-fra)
  add_custom_command(OUTPUT ${ui_res}/XRSCfra.xrs ${ui_res}/XRSCeng.xrs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ui_res} ${ui_fra}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/Resources/eng/menus.xrc
            ${CMAKE_SOURCE_DIR}/Resources/eng/dialogs.xrc ${ui_fra}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/Resources/eng/strings.txt
            -DOVERRIDES=${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/fra/strings.txt -DOUT=${ui_fra}/strings.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/UiTestBundle.cmake
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ui_res}/XRSCfra.xrs
    COMMAND ${CMAKE_COMMAND} -E chdir ${ui_fra} ${CMAKE_COMMAND} -E tar cf ${ui_res}/XRSCfra.xrs --format=zip .
    COMMAND ${CMAKE_COMMAND} -E copy ${bundle_outputs} ${ui_res}
    DEPENDS ${bundle_outputs} ${CMAKE_SOURCE_DIR}/Platform/Wx/uitests/fra/strings.txt
            ${CMAKE_SOURCE_DIR}/Resources/eng/strings.txt ${CMAKE_SOURCE_DIR}/cmake/UiTestBundle.cmake
            ${CMAKE_SOURCE_DIR}/Resources/eng/menus.xrc ${CMAKE_SOURCE_DIR}/Resources/eng/dialogs.xrc
    COMMENT "Bundles of the user-interface tests")
  add_custom_target(uitest_resources DEPENDS ${ui_res}/XRSCfra.xrs)
  add_dependencies(ui_tests uitest_resources)
  target_link_libraries(ui_tests PRIVATE engine)
  # The table print test checks printed cells against the sample formulas.
  target_link_libraries(ui_tests PRIVATE samplegen)
  # The map tests link the sample map to tables of their own.
  target_link_libraries(ui_tests PRIVATE mapgen)
  target_compile_definitions(ui_tests PRIVATE
    MARVIX_UI_RESOURCES="${ui_res}"
    MARVIX_PROGRAM="${CMAKE_BINARY_DIR}/marvix"
    MARVIX_SAMPLES="${CMAKE_BINARY_DIR}/Samples"
    MARVIX_SHOTS="${CMAKE_BINARY_DIR}/shots"
    KHTML_TEST_DIR="${CMAKE_SOURCE_DIR}/Packages/Khtml/tests")
  add_dependencies(ui_tests marvix samples)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ui_tests
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" env GDK_BACKEND=x11 NO_AT_BRIDGE=1
              $<TARGET_FILE:ui_tests>)
    set_tests_properties(ui_tests PROPERTIES LABELS "ui" TIMEOUT 1800 RUN_SERIAL TRUE)
    if(MARVIX_UI_TEST_ENVIRONMENT)
      set_tests_properties(ui_tests PROPERTIES ENVIRONMENT "${MARVIX_UI_TEST_ENVIRONMENT}")
    endif()
  endif()
endmacro()
