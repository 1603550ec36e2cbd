// The coverage map over its terrain, from the server that sent this page:
// nothing is asked of any other address. The colour steps, the sites and
// the extent come from /api/map (the server's own table, the one the PNG
// is drawn with); the map's cells come from /map.tif by byte ranges.
import 'ol/ol.css';
import './style.css';
import Map from 'ol/Map.js';
import View from 'ol/View.js';
import Feature from 'ol/Feature.js';
import Point from 'ol/geom/Point.js';
import GeoTIFF from 'ol/source/GeoTIFF.js';
import ImageStatic from 'ol/source/ImageStatic.js';
import VectorSource from 'ol/source/Vector.js';
import TileLayer from 'ol/layer/WebGLTile.js';
import ImageLayer from 'ol/layer/Image.js';
import VectorLayer from 'ol/layer/Vector.js';
import { Circle, Fill, Stroke, Style, Text } from 'ol/style.js';
import { defaults as defaultControls, ScaleLine } from 'ol/control.js';

import { readState, writeState } from './state.js';
import { layerStyle, reachInTexels, serverColour } from './colours.js';
import { drawProfile, profileQuery, siteFigures } from './profile.js';

const $ = (id) => document.getElementById(id);

function rgbaCss(rgba) {
  return `rgba(${rgba[0]},${rgba[1]},${rgba[2]},${rgba[3] / 255})`;
}

function drawLegend(info, layer, siteCount) {
  const legend = $('legend');
  legend.replaceChildren();
  const row = (colour, text, extra) => {
    const div = document.createElement('div');
    div.className = 'row' + (extra ? ' ' + extra : '');
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = colour;
    div.append(swatch, document.createTextNode(text));
    legend.append(div);
  };
  if (layer === 'received') {
    const title = document.createElement('div');
    title.textContent = 'dBm (lower edge of each step)';
    legend.append(title);
    for (let i = info.steps.length - 1; i >= 0; --i)
      row(rgbaCss(info.steps[i].rgba), info.steps[i].label);
    row(rgbaCss(info.fade_mark_rgba),
        `fade margin: ${info.fade_level_dbm} dBm`, 'fade');
  } else if (layer === 'best') {
    info.sites.forEach((site, i) => row(rgbaCss(serverColour(i + 1)), site.id));
  } else if (layer === 'servers') {
    for (let n = 1; n <= siteCount; ++n)
      row(rgbaCss(serverColour(n)), `${n} server${n > 1 ? 's' : ''}`);
  }
}

function formatValue(v, digits) {
  return v === null || v === undefined ? 'no value' : v.toFixed(digits);
}

async function showCell(info, coordinate) {
  const [x, y] = coordinate;
  const answer = await fetch(`/api/point?x=${x}&y=${y}`);
  const body = await answer.json();
  const box = $('info');
  if (!answer.ok) {
    box.textContent = body.error;
    box.dataset.cell = '';
    return;
  }
  const v = body.values;
  const lines = [
    `lat ${body.lat.toFixed(6)}  lon ${body.lon.toFixed(6)}`,
    `cell col ${body.col} row ${body.row}`,
    `received_dbm    ${formatValue(v.received_dbm, 2)}`,
    `clearance_ratio ${formatValue(v.clearance_ratio, 3)}`,
  ];
  if ('best_server' in v) {
    const best = v.best_server;
    const id = best ? info.sites[best - 1]?.id ?? String(best) : 'none';
    lines.push(`best_server     ${id}`, `servers         ${formatValue(v.servers, 0)}`);
  }
  box.textContent = lines.join('\n');
  box.dataset.cell = JSON.stringify(body);
  return body;
}

// The profile's ends: a site's marker under the click gives the site (its
// position, mast and figures), any other click the cell's centre.
const profileState = { from: null };

async function profileClick(info, map, pixel, cell) {
  const box = $('profile');
  const site = map.forEachFeatureAtPixel(pixel, (f) => f.get('site'), { hitTolerance: 6 });
  const end = site ? { lat: site.lat, lon: site.lon, site } : cell && { lat: cell.lat, lon: cell.lon };
  if (!end) return;
  if (!profileState.from) {
    profileState.from = end;
    const figures = site && siteFigures(info, site.index);
    if (figures && figures.every((v) => v !== '')) $('figures').value = figures.join(' ');
    box.textContent = `from ${end.lat.toFixed(5)}, ${end.lon.toFixed(5)}: click the other end`;
    return;
  }
  const from = profileState.from;
  profileState.from = null;
  const figures = $('figures').value.trim().split(/\s+/).filter((v) => v !== '');
  const txHeight = from.site ? info.metadata[`site_${from.site.index}_tx_height_m`] : undefined;
  box.textContent = 'working out the path...';
  const answer = await fetch(`/api/profile?${profileQuery(from, end, figures, txHeight)}`);
  const record = await answer.json();
  if (!answer.ok) {
    box.innerHTML = '';
    const p = document.createElement('div');
    p.className = 'error';
    p.textContent = record.error;
    box.append(p);
    box.dataset.record = '';
    return;
  }
  drawProfile(box, record);
  box.dataset.record = JSON.stringify(record);
}

async function start() {
  const info = await (await fetch('/api/map')).json();
  const state = readState(window.location.hash);
  const bands = info.bands;
  const hasServers = bands.includes('best_server');
  if (!hasServers)
    for (const option of $('layer').querySelectorAll('[value=best],[value=servers]'))
      option.remove();
  $('notes').textContent = info.notes.join('\n');

  const threshold = $('threshold');
  const lowest = Math.floor(info.steps[0].lower_dbm);
  threshold.min = String(lowest);
  threshold.max = String(Math.ceil(info.steps[info.steps.length - 1].lower_dbm) + 10);
  threshold.value = String(state.threshold ?? lowest);
  $('threshold-value').textContent = threshold.value;
  const layerSelect = $('layer');
  if (state.layer && layerSelect.querySelector(`[value=${state.layer}]`))
    layerSelect.value = state.layer;

  const source = new GeoTIFF({
    sources: [{ url: info.map, nodata: info.nodata }],
    normalize: false,
    interpolate: false,
    convertToRGB: false,
    // Tiles shown at once, not faded in: a fade is a quarter second of
    // frames, each drawn on the CPU where there is no GPU, before the map
    // is complete.
    transition: 0,
  });
  const coverage = new TileLayer({
    source,
    opacity: Number($('opacity').value),
    style: layerStyle(info, layerSelect.value, Number(threshold.value), 1),
  });

  const sites = new VectorSource();
  for (const site of info.sites) {
    if (site.x === null) continue;
    sites.addFeature(new Feature({ geometry: new Point([site.x, site.y]), id: site.id, site }));
  }
  const markers = new VectorLayer({
    source: sites,
    style: (feature) => new Style({
      image: new Circle({ radius: 6, fill: new Fill({ color: '#fff' }),
        stroke: new Stroke({ color: '#000', width: 2 }) }),
      text: new Text({ text: feature.get('id'), offsetY: -14, font: 'bold 12px sans-serif',
        fill: new Fill({ color: '#000' }), stroke: new Stroke({ color: '#fff', width: 3 }) }),
    }),
  });

  const viewOptions = await source.getView();
  const layers = [];
  if (info.relief)
    layers.push(new ImageLayer({
      source: new ImageStatic({ url: '/relief.png', imageExtent: info.extent,
        projection: viewOptions.projection, interpolate: true }),
    }));
  layers.push(coverage, markers);
  // Not the source's resolutions: they stop at a cell a pixel, and a
  // planner zooms in further to read the cells.
  const view = new View({
    projection: viewOptions.projection,
    center: state.center ?? viewOptions.center,
    zoom: state.zoom ?? 0,
    maxZoom: 28,
  });
  const map = new Map({
    target: 'map',
    layers,
    view,
    controls: defaultControls({ attribution: false }).extend([new ScaleLine()]),
  });
  map.updateSize();
  if (state.zoom === undefined && state.center === undefined)
    view.fit(info.extent, { size: map.getSize(), padding: [20, 20, 20, 20] });

  const keep = () => writeState({
    center: view.getCenter(), zoom: view.getZoom(),
    layer: layerSelect.value, threshold: Number(threshold.value),
  });
  const reach = () => reachInTexels(source, view.getResolution());
  coverage.updateStyleVariables({ reach: reach() });
  // The lines stay a pixel wide at every zoom.
  view.on('change:resolution', () => coverage.updateStyleVariables({ reach: reach() }));
  const restyle = () => {
    coverage.setStyle(layerStyle(info, layerSelect.value, Number(threshold.value), reach()));
    coverage.setVisible(layerSelect.value !== 'none');
    drawLegend(info, layerSelect.value, info.sites.length);
    keep();
  };
  layerSelect.addEventListener('change', restyle);
  // The threshold is a style variable: no new style, no new tiles.
  threshold.addEventListener('input', () => {
    $('threshold-value').textContent = threshold.value;
    coverage.updateStyleVariables({ threshold: Number(threshold.value) });
    keep();
  });
  $('opacity').addEventListener('input', (e) => coverage.setOpacity(Number(e.target.value)));
  map.on('moveend', keep);
  map.on('singleclick', async (e) => {
    const cell = await showCell(info, e.coordinate);
    if ($('profile-on').checked) await profileClick(info, map, e.pixel, cell);
  });
  // Prefilled only when the map gives all six (maps that keep each site's
  // figures); else the planner types them.
  const known = siteFigures(info, 1);
  if (known.every((v) => v !== '' && v !== 'per site')) $('figures').value = known.join(' ');
  coverage.setVisible(layerSelect.value !== 'none');
  drawLegend(info, layerSelect.value, info.sites.length);

  // What a test waits for: the first full paint.
  map.once('rendercomplete', () => { document.body.dataset.ready = 'painted'; });
  window.linkbudgetView = { map, view, info };
}

start().catch((error) => {
  $('notes').textContent = `The map could not be shown: ${error.message}`;
  document.body.dataset.ready = 'failed';
});
