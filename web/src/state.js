// The view in the address's fragment, so that a link opens the same view:
// c=X,Y (centre, in the map's CRS), z=ZOOM, l=LAYER, t=THRESHOLD (dBm).

export function readState(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const state = {};
  const numbers = (text) => (text ?? '').split(',').map(Number);
  const c = numbers(params.get('c'));
  if (c.length === 2 && c.every(Number.isFinite)) state.center = c;
  const z = Number(params.get('z'));
  if (params.has('z') && Number.isFinite(z)) state.zoom = z;
  if (params.has('l')) state.layer = params.get('l');
  const t = Number(params.get('t'));
  if (params.has('t') && Number.isFinite(t)) state.threshold = t;
  return state;
}

export function writeState({ center, zoom, layer, threshold }) {
  const params = new URLSearchParams();
  if (center) params.set('c', center.map((v) => v.toPrecision(10)).join(','));
  if (zoom !== undefined) params.set('z', zoom.toFixed(2));
  params.set('l', layer);
  params.set('t', String(threshold));
  window.history.replaceState(null, '', `#${params.toString()}`);
}
