// The map page's tiles: the URL template of the tile server ({z}, {x}, {y}; one host, no {s})
// and the attribution shown on the map, as plain text. The viewer lets the page reach this
// server and no other.
var KestrovaMapConfig = {
  tiles: "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
  attribution: "© OpenStreetMap contributors",
  maxZoom: 19
};
