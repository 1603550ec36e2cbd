// How each layer colours a cell, as WebGL style expressions over the
// map's bands (1 received_dbm, 2 clearance_ratio, 3 best_server,
// 4 servers). The received level takes the server's steps: a cell is
// coloured by the step whose lower edge is the highest at or below its
// level, transparent below the threshold; the fade margin's level and the
// threshold are thin lines on the cells' edges, as the PNG draws the fade
// margin's.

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

// True on the fragments of a cell at or above `level` that lie within
// `reach` texels (a screen pixel, a cell at most: the style variable set by
// reachInTexels) of a neighbouring cell (left, right, up, down) with a
// value below it: a line a pixel wide on the stronger cell's side of the
// edge, as the picture draws its odd-width line. Nodata is neither side.
function edge(info, level) {
  const reach = ['var', 'reach'];
  const back = ['*', -1, reach];
  const below = (dx, dy) => ['all', ['!=', ['band', 1, dx, dy], info.nodata],
    ['<', ['band', 1, dx, dy], level]];
  return ['all', ['>=', ['band', 1], level],
    ['any', below(back, 0), below(reach, 0), below(0, back), below(0, reach)]];
}

// A screen pixel in texels of the tiles drawn at the view's resolution, a
// whole texel at most: where cells are smaller than pixels the line marks
// the cells along the edge.
export function reachInTexels(source, resolution) {
  const grid = source.getTileGrid();
  const texel = grid.getResolution(grid.getZForResolution(resolution, source.zDirection));
  return Math.min(1, resolution / texel);
}

// With a nodata value, the source adds an alpha band after the map's own:
// 0 where the map holds nodata.
const noData = (info) => ['==', ['band', info.bands.length + 1], 0];

function receivedColour(info) {
  const cases = ['case', noData(info), CLEAR,
    ['<', ['band', 1], ['var', 'threshold']], CLEAR,
    edge(info, info.fade_level_dbm), gl(info.fade_mark_rgba),
    edge(info, ['var', 'threshold']), gl(info.fade_mark_rgba)];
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

export function layerStyle(info, layer, threshold, reach) {
  const variables = { threshold, reach };
  if (layer === 'best')
    return { variables, color: countColour(info, 3, info.sites.length) };
  if (layer === 'servers')
    return { variables, color: countColour(info, 4, info.sites.length) };
  return { variables, color: receivedColour(info) };
}
