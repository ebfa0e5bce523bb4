#!/usr/bin/env bash
# The platform boundary: only platform/ calls the system. Fails when a source outside platform/
# includes a system header (<sys/...>, <unistd.h>, <fcntl.h>, <dirent.h>, <poll.h>, the socket and
# user-database headers, <signal.h>, <spawn.h>), other than the files listed below. Tests,
# benchmarks, test kits (testing/) and fuzz programs set up their fixtures with system calls and
# are not checked.
#   scripts/check-platform-boundary.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Files that still call the system themselves, to be moved behind platform/ layers; none may be
# added. A file that no longer needs its place is named in a note, to be taken off the list.
exceptions=(
  app-evidence/AppIdentity.cpp
  app-evidence/AppIdentity.h
  app-evidence/LaunchdJob.cpp
  app-evidence/LinuxApps.cpp
  app-evidence/PropertyList.cpp
  change-tracking/LocationMeasurer.cpp
  change-tracking/SizeRecordFromScan.cpp
  cleanup/Preflight.cpp
  cleanup/ToolLocator.cpp
  cleanup/restore/CleanupRecovery.cpp
  cleanup/restore/PutBack.cpp
  cleanup/restore/RecordedObject.h
  cleanup/restore/UserTrash.cpp
  cleanup/restore/UserTrash.h
  cleanup/values/FileIdentity.cpp
  crash-reports/CapturedEvents.cpp
  explainer/LoopbackHttp.cpp
  helper-client/HelperConnection.h
  rules-catalog/RulesCatalog.cpp
  rules/PathContext.cpp
  rules/RuleMatcher.cpp
  system-monitor/DesktopApps.cpp
  system-monitor/SystemFiles.cpp
  system-monitor/SystemSampler.cpp
  uninstaller/BackgroundItems.cpp
  uninstaller/BackgroundItems.h
  uninstaller/ItemMeasurer.cpp
  uninstaller/LeftoverFinder.cpp
  uninstaller/LeftoverFinder.h
  uninstaller/LibraryIndex.cpp
  uninstaller/LibraryIndex.h
)

pattern='^\s*#\s*include\s*<(sys/[^>]*|unistd\.h|fcntl\.h|dirent\.h|poll\.h|netinet/[^>]*|arpa/[^>]*|netdb\.h|pwd\.h|grp\.h|signal\.h|spawn\.h)>'
mapfile -t found < <(git ls-files '*.cpp' '*.h' | grep -v -E '^platform/|/tests/|/bench/|/testing/|^fuzz/' |
  xargs -r grep -l -E "$pattern" | sort)

declare -A allowed=()
for file in "${exceptions[@]}"; do allowed[$file]=1; done
status=0
for file in "${found[@]}"; do
  if [ -z "${allowed[$file]+x}" ]; then
    echo "platform-boundary: $file includes a system header; call the system through a platform/ layer:" >&2
    grep -n -E "$pattern" "$file" | sed 's/^/  /' >&2
    status=1
  fi
  unset "allowed[$file]"
done
for file in "${!allowed[@]}"; do
  echo "platform-boundary: note: $file no longer includes a system header; take it off the list" >&2
done
exit $status
