/*
 * Holds the text printed for "linkbudget-cli view --help": a raw string literal kept in this file
 * only, exposed once through ViewHelpText as a std::string built on first use and then shared by
 * reference.
 */
#include "ViewHelp.h"

namespace view {

namespace {

// Every line fits 80 columns, laid out as the main help is.
const char kHelp[] =
    R"(Usage: linkbudget-cli view MAP.tif [--dem=FILE]... [--listen=ADDR:PORT]
         [--open]
Show a coverage map made by "linkbudget-cli coverage" in a web browser,
without a network: the program serves a page, the map and the terrain's
relief on this machine's loopback address until it is ended with Ctrl+C
(or SIGTERM), then exits 0. The page's address is printed on standard
output.

The page draws the received level in the colour steps of the coverage
picture over the relief, its edge at the sensitivity and at the fade
margin, with a legend, an opacity and a threshold slider; the best server
(one colour a site) and the count of servers of a network; the sites with
their ids. A click shows the cell's values and coordinates. The address in
the browser keeps the centre, the zoom, the layer and the threshold. With
"profile on click", two clicks draw the path between them as
"linkbudget-cli path" works it out, with its figures.

Options:
      --dem=FILE              elevation raster for the relief and the
                                profiles; give it again for more (default:
                                the DEMs the map's metadata names)
      --listen=ADDR:PORT      address and port to serve on (default
                                127.0.0.1 and a free port); PORT 0 takes a
                                free one; another address than the loopback
                                shows the map to the network
      --open                  ask the desktop (xdg-open) to open the page
      --help                  display this help and exit

Served: /, /app.js, /app.css (the page), /map.tif (the map, by byte ranges),
/relief.png, /api/map (the map's description, JSON), /api/point?x=X&y=Y
(a cell's values at a point in the map's CRS, JSON) and /api/profile (the
path between two points as "path --format=json --profile" prints it; its
query takes the path command's options without their dashes, from=LAT,LON
to=LAT,LON and the figures by name, the map's metadata giving the rest); a
bad query gets 400 and the message the command line would give. Nothing
else is served.

Exit status: 0 when ended by Ctrl+C or SIGTERM, 1 when the map cannot be
read or the address cannot be bound, 2 for a usage error.
)";

} // namespace

// Returns the same object on every call, so callers may keep the reference for the life of the
// program.
const std::string &ViewHelpText() {
  // A function-local static is built on the first call only, and C++ makes that first build safe
  // when several threads call at once.
  static const std::string text = kHelp;
  return text;
}

} // namespace view
