#!/usr/bin/env bash
# Registers DAZOVU with the desktop for the current user, so a file manager opens .kvc files
# with it. Uses the binary of this checkout's build (run ./run once first).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(pwd)/build/bin/dazovu"
[ -x "$bin" ] || { echo "Build first: ./run" >&2; exit 1; }
share=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$share/applications" "$share/mime/packages" "$share/icons/hicolor/128x128/apps"
sed "s#^Exec=dazovu#Exec=$bin#" assets/dazovu.desktop > "$share/applications/dazovu.desktop"
cp assets/dazovu-mime.xml "$share/mime/packages/dazovu.xml"
cp assets/about.jpg "$share/icons/hicolor/128x128/apps/dazovu.jpg" 2>/dev/null || true
command -v update-mime-database >/dev/null && update-mime-database "$share/mime" || true
command -v update-desktop-database >/dev/null && update-desktop-database "$share/applications" || true
echo "DAZOVU is registered for .kvc files in $share"
