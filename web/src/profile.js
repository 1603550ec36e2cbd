// The profile on click: two clicked cells (the first may be a site's
// marker), the path between their centres as the server works it out with
// the path command's own code, drawn as the terrain with the earth's
// bulge, the line of sight, the first Fresnel zone, the worst point and
// the masts, and the figures the path command prints.

const FIGURES = ['tx-power', 'rx-sensitivity', 'frequency', 'environment-loss', 'tx-gain', 'rx-gain'];
const SVG = 'http://www.w3.org/2000/svg';

// The six figures a site's metadata gives, or the map's common ones.
export function siteFigures(info, index) {
  const m = info.metadata;
  const key = (name) => `site_${index}_${name.replace('-', '_')}`;
  return FIGURES.map((name) => m[key(name)] ?? (name === 'frequency' ? m.frequency_mhz : undefined) ?? '');
}

export function profileQuery(from, to, figures, txHeight) {
  const params = new URLSearchParams();
  params.set('from', `${from.lat},${from.lon}`);
  params.set('to', `${to.lat},${to.lon}`);
  if (txHeight !== undefined) params.set('tx-height', String(txHeight));
  FIGURES.forEach((name, i) => {
    if (figures[i] !== undefined && figures[i] !== '') params.set(name, figures[i]);
  });
  return params.toString();
}

function element(name, attributes) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
  return e;
}

export function drawProfile(box, record) {
  const samples = record.profile;
  const width = 250, height = 160, pad = 4;
  const ground = samples.map((s) => s.ground_m + s.bulge_m);
  const top = Math.max(...samples.map((s) => s.los_m + s.fresnel_m), ...ground);
  const bottom = Math.min(...ground, ...samples.map((s) => s.los_m - s.fresnel_m));
  const length = samples[samples.length - 1].distance_m || 1;
  const x = (d) => pad + (d / length) * (width - 2 * pad);
  const y = (h) => height - pad - ((h - bottom) / (top - bottom || 1)) * (height - 2 * pad);
  const line = (values) => samples.map((s, i) => `${x(s.distance_m).toFixed(1)},${y(values[i]).toFixed(1)}`).join(' ');
  const svg = element('svg', { width, height, viewBox: `0 0 ${width} ${height}`, id: 'profile-chart' });
  svg.append(element('polygon', {
    points: `${x(0)},${height - pad} ${line(ground)} ${x(length)},${height - pad}`,
    fill: '#b59b72', stroke: '#6b5433' }));
  svg.append(element('polyline', { points: line(samples.map((s) => s.los_m + s.fresnel_m)),
    fill: 'none', stroke: '#2a7ab0', 'stroke-dasharray': '3 2' }));
  svg.append(element('polyline', { points: line(samples.map((s) => s.los_m - s.fresnel_m)),
    fill: 'none', stroke: '#2a7ab0', 'stroke-dasharray': '3 2' }));
  svg.append(element('polyline', { points: line(samples.map((s) => s.los_m)), fill: 'none', stroke: '#c0392b' }));
  // The masts: from the ground to the antenna at each end.
  for (const s of [samples[0], samples[samples.length - 1]])
    svg.append(element('line', { x1: x(s.distance_m), x2: x(s.distance_m), y1: y(s.ground_m + s.bulge_m),
      y2: y(s.los_m), stroke: '#000', 'stroke-width': 2 }));
  const worst = samples.reduce((a, s) => (Math.abs(s.distance_m - record.worst_distance_m)
    < Math.abs(a.distance_m - record.worst_distance_m) ? s : a));
  svg.append(element('circle', { cx: x(worst.distance_m), cy: y(worst.ground_m + worst.bulge_m), r: 3.5,
    fill: '#000', id: 'profile-worst' }));
  const figures = document.createElement('pre');
  figures.id = 'profile-figures';
  figures.textContent = Object.entries(record)
    .filter(([, v]) => typeof v !== 'object' || v === null)
    .map(([k, v]) => `${k} ${v ?? ''}`).join('\n');
  box.replaceChildren(svg, figures);
}
