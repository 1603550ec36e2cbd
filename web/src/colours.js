// How each layer colours a cell, as WebGL style expressions over the
// map's bands (1 received_dbm, 2 clearance_ratio, 3 best_server,
// 4 servers). The received level takes the server's steps: a cell is
// coloured by the step whose lower edge is the highest at or below its
// level, transparent below the threshold; the fade margin's level and the
// threshold are drawn as edges along the cells, as the PNG draws them.

const CLEAR = [0, 0, 0, 0];

// Distinct, light enough for the markers' black to show on each.
const SERVER_PALETTE = [
  [31, 119, 180], [255, 127, 14], [44, 160, 44], [214, 39, 40],
  [148, 103, 189], [140, 86, 75], [227, 119, 194], [127, 127, 127],
  [188, 189, 34], [23, 190, 207],
];

export function serverColour(n) {
  const [r, g, b] = SERVER_PALETTE[(n - 1) % SERVER_PALETTE.length];
  return [r, g, b, 255];
}

const gl = (rgba) => [rgba[0], rgba[1], rgba[2], rgba[3] / 255];

// True where the cell is at or above `level` and a neighbour (left, right,
// up, down) is below it: the cells along the level's edge.
function edge(level) {
  const below = (dx, dy) => ['<', ['band', 1, dx, dy], level];
  return ['all', ['>=', ['band', 1], level],
    ['any', below(-1, 0), below(1, 0), below(0, -1), below(0, 1)]];
}

// With a nodata value, the source adds an alpha band after the map's own:
// 0 where the map holds nodata.
const noData = (info) => ['==', ['band', info.bands.length + 1], 0];

function receivedColour(info) {
  const cases = ['case', noData(info), CLEAR,
    ['<', ['band', 1], ['var', 'threshold']], CLEAR,
    edge(info.fade_level_dbm), gl(info.fade_mark_rgba),
    edge(['var', 'threshold']), gl(info.fade_mark_rgba)];
  for (let i = info.steps.length - 1; i > 0; --i)
    cases.push(['>=', ['band', 1], info.steps[i].lower_dbm], gl(info.steps[i].rgba));
  cases.push(['>=', ['band', 1], info.steps[0].lower_dbm], gl(info.steps[0].rgba));
  cases.push(CLEAR);
  return cases;
}

function countColour(info, band, count) {
  const cases = ['case', noData(info), CLEAR];
  for (let n = 1; n <= count; ++n)
    cases.push(['==', ['band', band], n], gl(serverColour(n)));
  cases.push(CLEAR);
  return cases;
}

export function layerStyle(info, layer, threshold) {
  const variables = { threshold };
  if (layer === 'best')
    return { variables, color: countColour(info, 3, info.sites.length) };
  if (layer === 'servers')
    return { variables, color: countColour(info, 4, info.sites.length) };
  return { variables, color: receivedColour(info) };
}
