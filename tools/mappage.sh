#!/usr/bin/env bash
# Lays out the map page into a program folder's "Icon" folder: googleMap.html, its tile
# configuration and Leaflet (from Debian's libjs-leaflet) in "Icon/leaflet".
#
#   bash tools/mappage.sh ICON_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 ICON_DIR" >&2
  exit 2
fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
icon="$1"
leaflet=/usr/share/javascript/leaflet
if [ ! -f "$leaflet/leaflet.js" ]; then
  echo "mappage: $leaflet/leaflet.js is missing (package libjs-leaflet)" >&2
  exit 1
fi
mkdir -p -- "$icon/leaflet/images"
cp -- "$repo/resources/map/googleMap.html" "$repo/resources/map/googleMap.config.js" "$icon/"
cp -- "$leaflet/leaflet.js" "$leaflet/leaflet.css" "$icon/leaflet/"
cp -- "$leaflet"/images/*.png "$icon/leaflet/images/"
