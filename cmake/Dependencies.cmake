# Third-party libraries, found once for every folder.
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)

if(RECORY_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Svg Test Multimedia MultimediaWidgets)
  # WebP pictures (WhatsApp stickers among them) are decoded by Qt's WebP image-format plugin; the
  # picture tests decode real WebP files with it. Qt's configuration does not load its plugins'
  # packages here, so the plugin's package is looked for beside Qt6Gui's.
  find_package(Qt6QWebpPlugin CONFIG QUIET PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH)
  if(NOT TARGET Qt6::QWebpPlugin)
    message(FATAL_ERROR "Qt's WebP image-format plugin is not installed (Debian: qt6-image-formats-plugins; "
                        "scripts/install-deps.sh installs it): WebP pictures could not be shown.")
  endif()
  pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
  # The web services: AES of the usage reports, and JSON of every service.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
endif()
if(RECORY_TESTS)
  find_package(GTest REQUIRED)
endif()
