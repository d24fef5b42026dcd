# The Debian package, built with CPack (scripts/package.sh drives it):
# viduzevazvkr_<version>_<arch>.deb with the program, its status tool, its
# service, the schema and an example configuration.
set(VKR_DEB_ARCH "" CACHE STRING "Debian architecture of the package (empty: dpkg's own)")
if(NOT VKR_DEB_ARCH)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VKR_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# Maintainer scripts: the account, the directories and the service.
set(VKR_UNIT viduzevazVKR.service)
set(VKR_TIMER viduzevazVKR-status.timer)
set(VKR_TMPFILES_NAME viduzevazVKR.conf)
set(VKR_SETUP_UNIT viduzevazVKR-setup.service)
set(VKR_SETUP_NAME viduzevazVKR-setup)
get_filename_component(VKR_SETUP_STATE ${VKR_SETUP_MARKER} DIRECTORY)
get_filename_component(VKR_METRICS_DIR ${VKR_METRICS_FILE} DIRECTORY)
set(_vkr_control "")
# The debconf question (templates) and its config script.
configure_file(dist/templates.in debian/templates @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND _vkr_control ${CMAKE_CURRENT_BINARY_DIR}/debian/templates)
foreach(s config postinst prerm postrm)
  configure_file(dist/${s}.in debian/${s} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  list(APPEND _vkr_control ${CMAKE_CURRENT_BINARY_DIR}/debian/${s})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME viduzevazvkr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "viduzevazVKR maintainers <maintainers@users.noreply.c-seed-285b6c1e.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VKR_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "traffic counter consolidation service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "viduzevazVKR turns the vehicle passages that a roadside traffic counter's
detectors store in the local MariaDB database VKR into traffic statistics: one
record file per sample interval, registered for the record sender, with the
interval's picture list queued for the FTP sender.
.
viduzevazVKR-status, the field status tool, only reads: it reports the
counter's configuration, backlog, records, picture lists and lanes to a
technician, gives a monitoring server (Nagios, Icinga, Naemon, Zabbix) a
one-line check, and audits a day's records against the passages.
.
The package runs the program as a hardened systemd service, and ships the
database schema and an example configuration. Unless told not to (a debconf
question), it sets up the local MariaDB server: the schema where missing, the
programs' socket logins with least privilege, and the indexes they read
through.")
# Shared library dependencies from dpkg-shlibdeps (libc6 new enough for the
# symbols used, which on armhf means the 64-bit time calls; libmariadb3).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, debconf (>= 0.5) | debconf-2.0, systemd | systemd-tmpfiles")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_vkr_control})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed as on the target: absolute destinations land in the package, and
# the unit's ExecStart names /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
include(CPack)
